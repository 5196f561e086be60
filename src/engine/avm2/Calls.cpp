// Calling and constructing: bytecode methods through the interpreter, native methods
// directly; argument checks; making functions, closures and plain objects.
#include "engine/avm2/Interpreter.h"
#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

Value Vm::callRef(const MethodRef& ref, const Value& self, std::span<const Value> args) {
    DepthGuard depth(*this);
    if (ref.native) return ref.native(*this, self, args);
    Method* m = ref.method;
    if (!m) return Value();
    if (!m->body) throwError(classes.verifyError, 1001, {yx::avm2::toUtf8(m->displayName)});
    const abc::Method& info = *m->info;
    const size_t params = info.paramTypes.size();
    const size_t required = params - info.optional.size();
    bool tooMany = args.size() > params && !(info.flags & (abc::NeedRest | abc::NeedArguments | abc::IgnoreRest));
    if (args.size() < required || tooMany) {
        // Functions made by newfunction accept any number of arguments, as in ECMAScript.
        // Untyped functions outside classes take missing arguments as undefined, as
        // ECMAScript functions do; class methods and typed signatures are checked.
        bool unchecked = !m->declaringClass;
        for (uint32_t t : info.paramTypes) unchecked = unchecked && t == 0;
        if (m->declaringClass || (args.size() < required && !unchecked))
            throwArgumentError(1063, {yx::avm2::toUtf8(m->displayName), std::to_string(required), std::to_string(args.size())});
        if (args.size() > params) args = args.first(params);
    }
    callStack.push_back(m);
    struct Pop {
        std::vector<Method*>& s;
        ~Pop() { s.pop_back(); }
    } pop{callStack};
    Value thisValue = self;
    // Plain functions called without a receiver see the global object as "this".
    if (thisValue.isNullish() && !m->declaringClass && ref.scope) {
        Scope* s = ref.scope;
        while (s->parent) s = s->parent;
        thisValue = s->object;
    }
    return Interpreter::run(*this, *m, ref.scope, thisValue, args);
}

Value Vm::call(const Value& fn, const Value& self, std::span<const Value> args) {
    if (!fn.isObject()) {
        if (fn.isUndefined()) throwTypeError(1006, {"value"});
        throwTypeError(1006, {"value"});
    }
    Object* o = fn.asObject();
    if (auto* c = dynamic_cast<ClassObject*>(o)) {
        if (c->call) return c->call(*this, fn, args);
        if (args.size() != 1) throwArgumentError(1112, {std::to_string(args.size())});
        return coerce(args[0], c);
    }
    auto* f = dynamic_cast<FunctionObject*>(o);
    if (!f) throwTypeError(1006, {"value"});
    Value saved = currentCallee;
    currentCallee = fn;
    struct Restore {
        Value& slot;
        Value v;
        ~Restore() { slot = v; }
    } restore{currentCallee, saved};
    return callRef(f->ref, f->isMethodClosure ? f->boundThis : self, args);
}

Object* Vm::allocInstance(ClassObject* cls) {
    Object* o = nullptr;
    if (cls->alloc) o = cls->alloc(*this, cls);
    if (!o) o = heap.make<Object>(cls->instanceTraits, cls->prototype);
    o->cls = cls;
    o->sealed = cls->isSealed;
    return o;
}

void Vm::initInstance(ClassObject* cls, Object* instance, std::span<const Value> args) {
    if (cls->init) callRef(cls->init, Value::object(instance), args);
    else if (cls->base) initInstance(cls->base, instance, args);
}

Value Vm::construct(const Value& ctor, std::span<const Value> args) {
    if (!ctor.isObject()) throwTypeError(1007);
    Object* o = ctor.asObject();
    if (auto* c = dynamic_cast<ClassObject*>(o)) {
        if (c->isInterface) throwTypeError(1115, {yx::avm2::toUtf8(c->qualifiedName())});
        if (c->construct) return c->construct(*this, ctor, args);
        Object* inst = allocInstance(c);
        initInstance(c, inst, args);
        return Value::object(inst);
    }
    auto* f = dynamic_cast<FunctionObject*>(o);
    if (!f || f->isMethodClosure || (f->ref.method && f->ref.method->declaringClass))
        throwTypeError(1007);
    Object* inst = heap.make<Object>(nullptr, prototypeFor(f));
    Value r = call(ctor, Value::object(inst), args);
    return r.isObject() ? r : Value::object(inst);
}

Traits* Vm::newTraits(Traits* base) {
    Traits* t = heap.make<Traits>();
    if (base) {
        t->base = base;
        t->names = base->names;
        t->slots = base->slots;
        t->methods = base->methods;
        t->protectedNs = base->protectedNs;
    }
    return t;
}

Object* Vm::newObject() {
    Object* o = heap.make<Object>(nullptr, classes.object->prototype);
    o->cls = classes.object;
    return o;
}

FunctionObject* Vm::newFunction(MethodRef ref, int length, std::string_view name) {
    auto* f = heap.make<FunctionObject>(classes.function ? classes.function->instanceTraits : nullptr,
                                        classes.function ? classes.function->prototype : nullptr, ref);
    f->cls = classes.function;
    f->slots.clear();
    f->nativeLength = length;
    return f;
}

FunctionObject* Vm::newMethodClosure(const MethodRef& ref, const Value& self) {
    FunctionObject* f = newFunction(ref, ref.method ? int(ref.method->info->paramTypes.size()) : 0);
    f->boundThis = self;
    f->isMethodClosure = true;
    return f;
}

Object* Vm::prototypeFor(FunctionObject* fn) {
    if (!fn->prototypeObject) {
        fn->prototypeObject = newObject();
        fn->prototypeObject->dyn.set(str("constructor"), Value::object(fn), true);
    }
    return fn->prototypeObject;
}

Value Vm::makeError(ClassObject* cls, const std::string& message, int id) {
    Object* e = allocInstance(cls);
    Value args[2] = {strValue(message), Value::integer(id)};
    initInstance(cls, e, args);
    return Value::object(e);
}

} // namespace yx::avm2
