// Constants, locals, the operand stack and the scope stack.
#include <cmath>

#include "engine/avm2/Interpreter.h"
#include "engine/avm2/Opcodes.h"

namespace yx::avm2 {

namespace {

void nothing(Frame&, const Instr&) {}
void pushNull(Frame& f, const Instr&) { f.push(Value::null()); }
void pushUndefined(Frame& f, const Instr&) { f.push(Value()); }
void pushTrue(Frame& f, const Instr&) { f.push(Value::boolean(true)); }
void pushFalse(Frame& f, const Instr&) { f.push(Value::boolean(false)); }
void pushNan(Frame& f, const Instr&) { f.push(Value::number(NAN)); }
void pushByte(Frame& f, const Instr& in) { f.push(Value::integer(int8_t(uint8_t(in.a)))); }
void pushShort(Frame& f, const Instr& in) { f.push(Value::integer(int16_t(uint16_t(in.a)))); }
void pushString(Frame& f, const Instr& in) { f.push(Value::string(f.unit.strings[in.a])); }
void pushInt(Frame& f, const Instr& in) { f.push(Value::integer(f.unit.file->ints[in.a])); }
void pushUint(Frame& f, const Instr& in) {
    uint32_t u = f.unit.file->uints[in.a];
    f.push(u <= 0x7FFFFFFF ? Value::integer(int32_t(u)) : Value::uinteger(u));
}
void pushDouble(Frame& f, const Instr& in) { f.push(Value::number(f.unit.file->doubles[in.a])); }
void pushNamespace(Frame& f, const Instr& in) {
    f.push(f.vm.constant(f.unit, abc::ConstRef{abc::ConstKind::Namespace, in.a}));
}
void pop(Frame& f, const Instr&) { f.stack.pop_back(); }
void dup(Frame& f, const Instr&) { f.push(f.top()); }
void swap(Frame& f, const Instr&) { std::swap(f.stack[f.stack.size() - 1], f.stack[f.stack.size() - 2]); }

void getLocal(Frame& f, const Instr& in) { f.push(f.locals[in.a]); }
void setLocal(Frame& f, const Instr& in) { f.locals[in.a] = f.pop(); }
template <int N> void getLocalN(Frame& f, const Instr&) { f.push(f.locals[N]); }
template <int N> void setLocalN(Frame& f, const Instr&) { f.locals[N] = f.pop(); }
void kill(Frame& f, const Instr& in) { f.locals[in.a] = Value(); }

void pushScope(Frame& f, const Instr&) {
    Value v = f.pop();
    if (v.isNullish()) f.vm.throwTypeError(v.isNull() ? 1009 : 1010);
    f.scopes.push_back(v);
    f.withScopes.push_back(false);
}
void pushWith(Frame& f, const Instr&) {
    Value v = f.pop();
    if (v.isNullish()) f.vm.throwTypeError(v.isNull() ? 1009 : 1010);
    f.scopes.push_back(v);
    f.withScopes.push_back(true);
}
void popScope(Frame& f, const Instr&) {
    f.scopes.pop_back();
    f.withScopes.pop_back();
}
void getScopeObject(Frame& f, const Instr& in) { f.push(f.scopes[in.a]); }

// The outermost scope: the bottom of the captured chain, or this frame's first scope.
void getGlobalScope(Frame& f, const Instr&) {
    Scope* s = f.outer;
    if (s) {
        while (s->parent) s = s->parent;
        f.push(s->object);
    } else {
        f.push(f.scopes.empty() ? Value() : f.scopes[0]);
    }
}

void getOuterScope(Frame& f, const Instr& in) {
    std::vector<Scope*> chain;
    for (Scope* s = f.outer; s; s = s->parent) chain.push_back(s);
    if (in.a >= chain.size()) f.vm.throwError(f.vm.classes.verifyError, 1019, {std::to_string(in.a)});
    f.push(chain[chain.size() - 1 - in.a]->object);
}

} // namespace

void registerStackOps(OpHandler* t) {
    for (uint8_t o : {op::nop, op::label, op::bkpt, op::debug, op::debugline, op::debugfile,
                      op::bkptline, op::timestamp})
        t[o] = &nothing;
    t[op::pushnull] = &pushNull;
    t[op::pushundefined] = &pushUndefined;
    t[op::pushtrue] = &pushTrue;
    t[op::pushfalse] = &pushFalse;
    t[op::pushnan] = &pushNan;
    t[op::pushbyte] = &pushByte;
    t[op::pushshort] = &pushShort;
    t[op::pushstring] = &pushString;
    t[op::pushint] = &pushInt;
    t[op::pushuint] = &pushUint;
    t[op::pushdouble] = &pushDouble;
    t[op::pushnamespace] = &pushNamespace;
    t[op::pop] = &pop;
    t[op::dup] = &dup;
    t[op::swap] = &swap;
    t[op::getlocal] = &getLocal;
    t[op::setlocal] = &setLocal;
    t[op::getlocal0] = &getLocalN<0>;
    t[op::getlocal1] = &getLocalN<1>;
    t[op::getlocal2] = &getLocalN<2>;
    t[op::getlocal3] = &getLocalN<3>;
    t[op::setlocal0] = &setLocalN<0>;
    t[op::setlocal1] = &setLocalN<1>;
    t[op::setlocal2] = &setLocalN<2>;
    t[op::setlocal3] = &setLocalN<3>;
    t[op::kill] = &kill;
    t[op::pushscope] = &pushScope;
    t[op::pushwith] = &pushWith;
    t[op::popscope] = &popScope;
    t[op::getscopeobject] = &getScopeObject;
    t[op::getglobalscope] = &getGlobalScope;
    t[op::getouterscope] = &getOuterScope;
}

} // namespace yx::avm2
