// Calls, construction, and the instructions that make functions, classes and objects.
#include "engine/avm2/Interpreter.h"
#include "engine/avm2/Opcodes.h"

namespace yx::avm2 {

namespace {

// Arguments are copied off the stack: the callee may run arbitrary code on this frame's
// behalf (handlers), and the stack vector must not be referenced meanwhile.
std::vector<Value> popArgs(Frame& f, uint32_t argc) {
    std::vector<Value> args(f.stack.end() - argc, f.stack.end());
    f.drop(argc);
    return args;
}

void call(Frame& f, const Instr& in) {
    auto args = popArgs(f, in.a);
    Value self = f.pop();
    Value fn = f.pop();
    f.push(f.vm.call(fn, self, args));
}

void construct(Frame& f, const Instr& in) {
    auto args = popArgs(f, in.a);
    Value ctor = f.pop();
    f.push(f.vm.construct(ctor, args));
}

template <bool Void, bool Lex> void callProperty(Frame& f, const Instr& in) {
    auto args = popArgs(f, in.b);
    Name n = f.name(in.a);
    Value obj = f.pop();
    Value r = f.vm.callProperty(obj, n, args, Lex);
    if (!Void) f.push(r);
}

void constructProp(Frame& f, const Instr& in) {
    auto args = popArgs(f, in.b);
    Name n = f.name(in.a);
    Value obj = f.pop();
    f.push(f.vm.constructProperty(obj, n, args));
}

template <bool Void> void callSuper(Frame& f, const Instr& in) {
    auto args = popArgs(f, in.b);
    Name n = f.name(in.a);
    Value obj = f.pop();
    ClassObject* c = f.method.declaringClass;
    if (!c || !c->base) f.vm.throwError(f.vm.classes.verifyError, 1035, {toUtf8(f.method.displayName)});
    Traits* t = c->base->instanceTraits;
    const Binding* b = t->find(n);
    Value r;
    if (b && b->kind == BindingKind::Method) {
        r = f.vm.callRef(t->methods[b->method], obj, args);
    } else if (b && b->kind == BindingKind::Accessor && b->method != UINT32_MAX) {
        r = f.vm.call(f.vm.callRef(t->methods[b->method], obj, {}), obj, args);
    } else {
        f.vm.throwReferenceError(1070, {f.vm.nameForError(n), toUtf8(c->base->qualifiedName())});
    }
    if (!Void) f.push(r);
}

void callStatic(Frame& f, const Instr& in) {
    auto args = popArgs(f, in.b);
    Value obj = f.pop();
    MethodRef ref;
    ref.method = f.vm.method(f.unit, in.a);
    ref.scope = f.outer;
    f.push(f.vm.callRef(ref, obj, args));
}

void callMethod(Frame& f, const Instr& in) {
    auto args = popArgs(f, in.b);
    Value obj = f.pop();
    // Dispatch ids index the receiver's method table (0 is reserved).
    Object* o = f.vm.toObject(obj);
    if (!o->traits || in.a == 0 || in.a > o->traits->methods.size())
        f.vm.throwError(f.vm.classes.verifyError, 1051, {std::to_string(in.a)});
    f.push(f.vm.callRef(o->traits->methods[in.a - 1], obj, args));
}

void constructSuper(Frame& f, const Instr& in) {
    auto args = popArgs(f, in.a);
    Value obj = f.pop();
    ClassObject* c = f.method.declaringClass;
    if (!c) f.vm.throwError(f.vm.classes.verifyError, 1035, {toUtf8(f.method.displayName)});
    if (obj.isNullish()) f.vm.throwTypeError(obj.isNull() ? 1009 : 1010);
    if (c->base) f.vm.initInstance(c->base, f.vm.toObject(obj), args);
}

void newFunction(Frame& f, const Instr& in) {
    MethodRef ref;
    ref.method = f.vm.method(f.unit, in.a);
    ref.scope = f.capture();
    f.push(Value::object(f.vm.newFunction(ref, int(ref.method->info->paramTypes.size()))));
}

void newObject(Frame& f, const Instr& in) {
    Object* o = f.vm.newObject();
    size_t base = f.stack.size() - 2 * size_t(in.a);
    for (size_t i = 0; i < in.a; ++i) {
        Value key = f.stack[base + 2 * i];
        Value v = f.stack[base + 2 * i + 1];
        o->dyn.set(f.vm.toString(key), v);
    }
    f.drop(2 * size_t(in.a));
    f.push(Value::object(o));
}

void newArray(Frame& f, const Instr& in) {
    auto items = popArgs(f, in.a);
    f.push(Value::object(f.vm.newArray(std::move(items))));
}

void newActivation(Frame& f, const Instr&) {
    Method& m = f.method;
    if (!m.activation) m.activation = f.vm.activationTraits(m);
    Object* o = f.vm.heap.make<Object>(m.activation, nullptr);
    f.push(Value::object(o));
}

void newCatch(Frame& f, const Instr& in) {
    f.push(Value::object(f.vm.newCatchScope(f.unit, f.method.body->exceptions[in.a])));
}

void newClass(Frame& f, const Instr& in) {
    Value base = f.pop();
    ClassObject* baseClass = nullptr;
    if (base.isObject()) baseClass = dynamic_cast<ClassObject*>(base.asObject());
    if (!base.isNull() && !baseClass) f.vm.throwError(f.vm.classes.verifyError, 1103, {});
    f.push(Value::object(f.vm.newClass(f.unit, in.a, baseClass, f.capture())));
}

void applyType(Frame& f, const Instr& in) {
    auto params = popArgs(f, in.a);
    Value base = f.pop();
    f.push(Value::object(f.vm.applyType(base, params)));
}

} // namespace

void registerCallOps(OpHandler* t) {
    t[op::call] = &call;
    t[op::construct] = &construct;
    t[op::callproperty] = &callProperty<false, false>;
    t[op::callproplex] = &callProperty<false, true>;
    t[op::callpropvoid] = &callProperty<true, false>;
    t[op::constructprop] = &constructProp;
    t[op::callsuper] = &callSuper<false>;
    t[op::callsupervoid] = &callSuper<true>;
    t[op::callstatic] = &callStatic;
    t[op::callmethod] = &callMethod;
    t[op::constructsuper] = &constructSuper;
    t[op::newfunction] = &newFunction;
    t[op::newobject] = &newObject;
    t[op::newarray] = &newArray;
    t[op::newactivation] = &newActivation;
    t[op::newcatch] = &newCatch;
    t[op::newclass] = &newClass;
    t[op::applytype] = &applyType;
}

} // namespace yx::avm2
