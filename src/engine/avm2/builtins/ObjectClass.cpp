// Object, Class and Function.
#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

Name publicName(Vm& vm, const Value& key) {
    Name n = Name::qname(vm.publicNs, vm.toString(key));
    n.hasKey = true;
    n.key = key;
    return n;
}

Value objectCtor(Vm&, Value, std::span<const Value>) { return Value(); }

Value objectCall(Vm& vm, Value, std::span<const Value> args) {
    Value v = arg(args, 0);
    if (v.isNullish()) return Value::object(vm.newObject());
    return v;
}

Value objectConstruct(Vm& vm, Value self, std::span<const Value> args) {
    Value v = arg(args, 0);
    if (v.isNullish()) return Value::object(vm.newObject());
    return v;
}

Value hasOwnProperty(Vm& vm, Value self, std::span<const Value> args) {
    Name n = publicName(vm, arg(args, 0));
    if (self.isObject()) {
        Object* o = self.asObject();
        if (o->hasSpecial(vm, n.key)) return Value::boolean(true);
        if (o->dyn.find(n.local->text)) return Value::boolean(true);
        if (o->traits) {
            const Binding* b = o->traits->find(n);
            // Fixed properties count as own unless they are methods reached through the class.
            if (b && b->kind != BindingKind::Method) return Value::boolean(true);
            if (b && dynamic_cast<ClassObject*>(o)) return Value::boolean(true);
        }
        return Value::boolean(false);
    }
    if (self.isString()) {
        uint32_t i;
        if (n.local->text == u"length") return Value::boolean(true);
        if (Vm::isArrayIndex(n.local->text, i)) return Value::boolean(i < self.asString()->text.size());
    }
    return Value::boolean(false);
}

Value propertyIsEnumerable(Vm& vm, Value self, std::span<const Value> args) {
    if (!self.isObject()) return Value::boolean(false);
    Name n = publicName(vm, arg(args, 0));
    Object* o = self.asObject();
    if (o->hasSpecial(vm, n.key)) return Value::boolean(true);
    if (auto* e = o->dyn.entry(n.local->text)) return Value::boolean(!e->dontEnum);
    return Value::boolean(false);
}

Value setPropertyIsEnumerable(Vm& vm, Value self, std::span<const Value> args) {
    if (!self.isObject()) return Value();
    Name n = publicName(vm, arg(args, 0));
    if (auto* e = self.asObject()->dyn.entry(n.local->text)) e->dontEnum = !vm.toBoolean(arg(args, 1));
    return Value();
}

Value isPrototypeOf(Vm& vm, Value self, std::span<const Value> args) {
    Value v = arg(args, 0);
    if (!self.isObject() || !v.isObject()) return Value::boolean(false);
    for (Object* p = v.asObject()->proto; p; p = p->proto)
        if (p == self.asObject()) return Value::boolean(true);
    return Value::boolean(false);
}

Value objectToString(Vm& vm, Value self, std::span<const Value>) {
    if (self.isObject())
        if (auto* c = dynamic_cast<ClassObject*>(self.asObject())) return vm.strValue("[class " + toUtf8(c->name) + "]");
    ClassObject* c = vm.classOf(self);
    std::u16string name = c ? c->name : u"Object";
    return Value::string(vm.str(u"[object " + name + u"]"));
}

Value objectValueOf(Vm&, Value self, std::span<const Value>) { return self; }

Value classPrototype(Vm& vm, Value self, std::span<const Value>) {
    auto* c = self.isObject() ? dynamic_cast<ClassObject*>(self.asObject()) : nullptr;
    return c ? Value::object(c->prototype) : Value();
}

Value functionLength(Vm& vm, Value self, std::span<const Value>) {
    auto* f = self.isObject() ? dynamic_cast<FunctionObject*>(self.asObject()) : nullptr;
    return Value::integer(f ? f->nativeLength : 0);
}

Value functionPrototype(Vm& vm, Value self, std::span<const Value>) {
    auto* f = self.isObject() ? dynamic_cast<FunctionObject*>(self.asObject()) : nullptr;
    return f ? Value::object(vm.prototypeFor(f)) : Value();
}

Value setFunctionPrototype(Vm& vm, Value self, std::span<const Value> args) {
    auto* f = self.isObject() ? dynamic_cast<FunctionObject*>(self.asObject()) : nullptr;
    Value v = arg(args, 0);
    if (f) f->prototypeObject = v.isObject() ? v.asObject() : nullptr;
    return Value();
}

Value functionCall(Vm& vm, Value self, std::span<const Value> args) {
    Value thisArg = arg(args, 0);
    return vm.call(self, thisArg, args.empty() ? args : args.subspan(1));
}

Value functionApply(Vm& vm, Value self, std::span<const Value> args) {
    Value thisArg = arg(args, 0);
    Value list = arg(args, 1);
    std::vector<Value> items;
    if (ArrayObject* a = asArray(list)) items = arrayItems(a);
    else if (!list.isNullish()) vm.throwTypeError(1116);
    return vm.call(self, thisArg, items);
}

Value functionToString(Vm& vm, Value, std::span<const Value>) { return vm.strValue("function Function() {}"); }

Value functionCtor(Vm& vm, Value, std::span<const Value> args) {
    if (!args.empty()) vm.throwError(vm.classes.evalError, 1066);
    return Value();
}

Value functionConstruct(Vm& vm, Value, std::span<const Value> args) {
    if (!args.empty()) vm.throwError(vm.classes.evalError, 1066);
    return Value::object(vm.newFunction(MethodRef{}, 0));
}

} // namespace

void installObjectClasses(Vm& vm) {
    CoreClasses& c = vm.classes;
    c.object = vm.defineClass("", "Object", nullptr, &objectCtor);
    c.cls = vm.defineClass("", "Class", c.object, nullptr);
    c.function = vm.defineClass("", "Function", c.object, &functionCtor);
    // The three were made before Class existed: give them Class's members now.
    for (ClassObject* k : {c.object, c.cls, c.function}) {
        k->traits = vm.newTraits(c.cls->instanceTraits);
        k->proto = c.cls->prototype;
        k->cls = c.cls;
    }
    c.cls->isSealed = true;
    vm.instanceAccessor(c.cls, "prototype", &classPrototype, nullptr);
    for (ClassObject* k : {c.object, c.cls, c.function}) k->traits = vm.newTraits(c.cls->instanceTraits);
    c.object->call = &objectCall;
    c.object->construct = &objectConstruct;
    vm.staticConst(c.object, "length", Value::integer(1));

    vm.instanceAccessor(c.function, "length", &functionLength, nullptr);
    vm.instanceAccessor(c.function, "prototype", &functionPrototype, &setFunctionPrototype);
    c.function->construct = &functionConstruct;
    vm.prototypeMethod(c.function, "call", &functionCall, 1);
    vm.prototypeMethod(c.function, "apply", &functionApply, 2);
    vm.prototypeMethod(c.function, "toString", &functionToString, 0);
    vm.prototypeMethod(c.function, "toLocaleString", &functionToString, 0);

    vm.prototypeMethod(c.object, "hasOwnProperty", &hasOwnProperty, 1);
    vm.prototypeMethod(c.object, "propertyIsEnumerable", &propertyIsEnumerable, 1);
    vm.prototypeMethod(c.object, "setPropertyIsEnumerable", &setPropertyIsEnumerable, 2);
    vm.prototypeMethod(c.object, "isPrototypeOf", &isPrototypeOf, 1);
    vm.prototypeMethod(c.object, "toString", &objectToString, 0);
    vm.prototypeMethod(c.object, "toLocaleString", &objectToString, 0);
    vm.prototypeMethod(c.object, "valueOf", &objectValueOf, 0);
    // Class and Function were made before Object's members: they inherit them now.
    for (ClassObject* k : {c.cls, c.function})
        for (auto& [local, list] : c.object->instanceTraits->names)
            for (const Binding& b : list)
                if (!k->instanceTraits->find(local, b.ns)) {
                    Binding nb = b;
                    k->instanceTraits->methods.push_back(c.object->instanceTraits->methods[b.method]);
                    nb.method = uint32_t(k->instanceTraits->methods.size() - 1);
                    k->instanceTraits->add(local, nb);
                }
    for (ClassObject* k : {c.object, c.cls, c.function}) k->traits = vm.newTraits(c.cls->instanceTraits);
    vm.staticConst(c.object, "length", Value::integer(1));
}

} // namespace yx::avm2
