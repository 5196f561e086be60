// Branches, returns, throw, and the for-in enumeration instructions.
#include "engine/avm2/Interpreter.h"
#include "engine/avm2/Opcodes.h"

namespace yx::avm2 {

namespace {

// Every taken branch goes through here: loops are the only way code runs unbounded.
inline void branchTo(Frame& f, uint32_t target) {
    if (target < f.pc) f.vm.backwardBranch();
    f.pc = target;
}

void jump(Frame& f, const Instr& in) { branchTo(f, in.a); }
void ifTrue(Frame& f, const Instr& in) {
    if (f.vm.toBoolean(f.pop())) branchTo(f, in.a);
}
void ifFalse(Frame& f, const Instr& in) {
    if (!f.vm.toBoolean(f.pop())) branchTo(f, in.a);
}

template <bool (*Test)(Vm&, const Value&, const Value&)> void cond(Frame& f, const Instr& in) {
    Value b = f.pop();
    Value a = f.pop();
    if (Test(f.vm, a, b)) branchTo(f, in.a);
}
bool eq(Vm& vm, const Value& a, const Value& b) { return vm.looseEquals(a, b); }
bool ne(Vm& vm, const Value& a, const Value& b) { return !vm.looseEquals(a, b); }
bool seq(Vm& vm, const Value& a, const Value& b) { return vm.strictEquals(a, b); }
bool sne(Vm& vm, const Value& a, const Value& b) { return !vm.strictEquals(a, b); }
bool lt(Vm& vm, const Value& a, const Value& b) { return vm.lessThan(a, b) == 1; }
bool le(Vm& vm, const Value& a, const Value& b) { return vm.lessThan(b, a) == 0; }
bool gt(Vm& vm, const Value& a, const Value& b) { return vm.lessThan(b, a) == 1; }
bool ge(Vm& vm, const Value& a, const Value& b) { return vm.lessThan(a, b) == 0; }
bool nlt(Vm& vm, const Value& a, const Value& b) { return !lt(vm, a, b); }
bool nle(Vm& vm, const Value& a, const Value& b) { return !le(vm, a, b); }
bool ngt(Vm& vm, const Value& a, const Value& b) { return !gt(vm, a, b); }
bool nge(Vm& vm, const Value& a, const Value& b) { return !ge(vm, a, b); }

void lookupSwitch(Frame& f, const Instr& in) {
    Value v = f.pop();
    int32_t i = f.vm.toInt32(v);
    uint32_t cases = in.b - 1; // targets after the default
    uint32_t target = i >= 0 && uint32_t(i) < cases ? f.code.switchTargets[in.a + 1 + uint32_t(i)]
                                                    : f.code.switchTargets[in.a];
    branchTo(f, target);
}

void returnVoid(Frame& f, const Instr&) {
    f.result = Value();
    f.returned = true;
}
void returnValue(Frame& f, const Instr&) {
    f.result = f.pop();
    const abc::Method& info = *f.method.info;
    if (info.returnType)
        if (ClassObject* t = f.vm.resolveClass(f.unit, info.returnType)) f.result = f.vm.coerce(f.result, t);
    f.returned = true;
}
void throw_(Frame& f, const Instr&) { throw AsThrow{f.pop()}; }

// Enumeration indices are 1-based: an object's special keys first, then its dynamic
// properties in insertion order (holes and hidden entries skipped). 0 means "no more".
uint32_t nextIndex(Vm& vm, Object* o, uint32_t index) {
    if (int64_t computed = o->proxyNextIndex(vm, index); computed >= 0) return uint32_t(computed);
    uint32_t special = o->specialCount();
    for (uint32_t i = index + 1;; ++i) {
        if (i <= special) return i;
        size_t d = i - special - 1;
        const auto& entries = o->dyn.entries();
        if (d >= entries.size()) return 0;
        if (!entries[d].deleted && !entries[d].dontEnum) return i;
    }
}

Object* enumerable(Vm& vm, const Value& v) {
    if (v.isNullish()) return nullptr;
    return v.isObject() ? v.asObject() : vm.prototypeOf(v);
}

void hasNext(Frame& f, const Instr&) {
    Value idx = f.pop();
    Value obj = f.pop();
    Object* o = enumerable(f.vm, obj);
    f.push(Value::integer(o ? int32_t(nextIndex(f.vm, o, f.vm.toUint32(idx))) : 0));
}

void hasNext2(Frame& f, const Instr& in) {
    Value& objReg = f.locals[in.a];
    Value& idxReg = f.locals[in.b];
    Object* o = enumerable(f.vm, objReg);
    uint32_t index = f.vm.toUint32(idxReg);
    while (o) {
        uint32_t next = nextIndex(f.vm, o, index);
        if (next) {
            objReg = Value::object(o);
            idxReg = Value::integer(int32_t(next));
            f.push(Value::boolean(true));
            return;
        }
        o = o->proto;
        index = 0;
    }
    objReg = Value::null();
    idxReg = Value::integer(0);
    f.push(Value::boolean(false));
}

// The i-th (1-based) key or value of a for-in walk: the object's own keyed entries first, then
// its dynamic properties in the order they were added.
void pushEnumerated(Frame& f, bool wantValue) {
    uint32_t i = f.vm.toUint32(f.pop());
    Value obj = f.pop();
    Object* o = enumerable(f.vm, obj);
    Value r;
    if (o && i >= 1) {
        uint32_t special = o->specialCount();
        if (i <= special) {
            r = wantValue ? o->specialValue(f.vm, i) : o->specialKey(f.vm, i);
        } else if (i - special - 1 < o->dyn.entries().size()) {
            const auto& entry = o->dyn.entries()[i - special - 1];
            r = wantValue ? entry.value : entry.key;
        }
    }
    f.push(r);
}

void nextName(Frame& f, const Instr&) { pushEnumerated(f, false); }
void nextValue(Frame& f, const Instr&) { pushEnumerated(f, true); }

} // namespace

void registerControlOps(OpHandler* t) {
    t[op::jump] = &jump;
    t[op::iftrue] = &ifTrue;
    t[op::iffalse] = &ifFalse;
    t[op::ifeq] = &cond<eq>;
    t[op::ifne] = &cond<ne>;
    t[op::ifstricteq] = &cond<seq>;
    t[op::ifstrictne] = &cond<sne>;
    t[op::iflt] = &cond<lt>;
    t[op::ifle] = &cond<le>;
    t[op::ifgt] = &cond<gt>;
    t[op::ifge] = &cond<ge>;
    t[op::ifnlt] = &cond<nlt>;
    t[op::ifnle] = &cond<nle>;
    t[op::ifngt] = &cond<ngt>;
    t[op::ifnge] = &cond<nge>;
    t[op::lookupswitch] = &lookupSwitch;
    t[op::returnvoid] = &returnVoid;
    t[op::returnvalue] = &returnValue;
    t[op::throw_] = &throw_;
    t[op::hasnext] = &hasNext;
    t[op::hasnext2] = &hasNext2;
    t[op::nextname] = &nextName;
    t[op::nextvalue] = &nextValue;
}

} // namespace yx::avm2
