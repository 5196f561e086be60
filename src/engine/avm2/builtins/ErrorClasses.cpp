// Error and its subclasses, with Flash Player's error numbers and stack traces.
#include "engine/avm2/ErrorMessages.h"
#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

// Error instances are allocated as this type so that errorID and getStackTrace can reach the
// number and trace that a plain Object has no room for.
class ErrorObject final : public Object {
public:
    using Object::Object;
    // The number given as the constructor's second argument, or 0. It is read back through the
    // errorID getter.
    int id = 0;
    // Filled once at allocation from vm.stackTrace(), so it records where the object was made, not
    // where it was thrown.
    std::string stack; // "\n\tat ..." lines, captured when made
    const char* nativeKind() const override { return "Error"; }
};

// Only the root Error class is given this allocator, because defineError passes nullptr for any
// class with a base.
Object* allocError(Vm& vm, ClassObject* cls) {
    auto* e = vm.heap.make<ErrorObject>(cls->instanceTraits, cls->prototype);
    e->stack = vm.stackTrace();
    return e;
}

ErrorObject* asError(const Value& v) { return v.isObject() ? dynamic_cast<ErrorObject*>(v.asObject()) : nullptr; }

// A receiver that is not an ErrorObject is left untouched. An undefined message becomes the empty
// string, and any other value, null included, goes through toString.
Value errorCtor(Vm& vm, Value self, std::span<const Value> args) {
    ErrorObject* e = asError(self);
    if (!e) return Value();
    Value msg = arg(args, 0);
    vm.set(self, "message", msg.isUndefined() ? Value::string(vm.emptyString()) : Value::string(vm.toString(msg)));
    e->id = args.size() > 1 ? vm.toInt32(args[1]) : 0;
    return Value();
}

// Calling an Error class as a plain function builds an instance, so Error("x") acts like new
// Error("x").
Value errorCall(Vm& vm, Value cls, std::span<const Value> args) {
    return vm.construct(cls, args);
}

Value errorId(Vm& vm, Value self, std::span<const Value>) {
    ErrorObject* e = asError(self);
    return Value::integer(e ? e->id : 0);
}

Value getStackTrace(Vm& vm, Value self, std::span<const Value>) {
    ErrorObject* e = asError(self);
    // toString is looked up as a public property on the receiver, so an override in a subclass
    // sets the first line.
    std::string head = vm.toUtf8(vm.callProperty(self, Name::qname(vm.publicNs, vm.str("toString")), {}));
    return vm.strValue(head + (e ? e->stack : std::string()));
}

// An object with a null cls returns "Error" without reading name or message. Otherwise, name
// "TypeError" with message "bad" gives "TypeError: bad". A null, undefined or empty message gives
// just "TypeError".
Value errorToString(Vm& vm, Value self, std::span<const Value>) {
    if (self.isObject() && self.asObject()->cls == nullptr) return vm.strValue("Error");
    std::u16string name = vm.toU16(vm.get(self, "name"));
    Value m = vm.get(self, "message");
    std::u16string msg = m.isNullish() ? u"" : vm.toU16(m);
    return Value::string(vm.str(msg.empty() ? name : name + u": " + msg));
}

Value getErrorMessage(Vm& vm, Value, std::span<const Value> args) {
    const char* t = errorMessageTemplate(vm.toInt32(arg(args, 0)));
    return t ? vm.strValue(t) : Value::string(vm.emptyString());
}

// For a template "Bad %1 in %2" and rest ["a"], the message is "Error #N: Bad a in ". A
// placeholder with no matching argument is dropped. An id with no template gives only "Error #N".
Value throwErrorStatic(Vm& vm, Value, std::span<const Value> args) {
    // Error.throwError(type, id, ...rest): the message with %1.. filled in.
    Value type = arg(args, 0);
    int id = vm.toInt32(arg(args, 1));
    std::vector<std::string> rest;
    for (size_t i = 2; i < args.size(); ++i) rest.push_back(vm.toUtf8(args[i]));
    std::string msg = "Error #" + std::to_string(id);
    if (const char* t = errorMessageTemplate(id)) {
        msg += ": ";
        for (const char* p = t; *p; ++p) {
            // Only %1 to %9 are placeholders. A lone '%' at the end fails the test on the
            // terminating NUL and is copied as is.
            if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
                size_t k = size_t(p[1] - '1');
                if (k < rest.size()) msg += rest[k];
                ++p;
            } else {
                msg += *p;
            }
        }
    }
    Value ctorArgs[2] = {vm.strValue(msg), Value::integer(id)};
    // The class in the first argument is constructed with (message, id), so the thrown value's
    // errorID equals id.
    throw AsThrow{vm.construct(type, ctorArgs)};
}

ClassObject* defineError(Vm& vm, std::string_view pkg, std::string_view name, ClassObject* base) {
    // Every class made here shares errorCall, and its prototype carries "name" and "message" set
    // to the class's own name.
    ClassObject* c = vm.defineClass(pkg, name, base, base ? nullptr : &errorCtor, base ? nullptr : &allocError);
    c->call = &errorCall;
    c->prototype->dyn.set(vm.str("name"), vm.strValue(name), true);
    c->prototype->dyn.set(vm.str("message"), vm.strValue(name), true);
    vm.staticConst(c, "length", Value::integer(1));
    return c;
}

// Appends a slot and binds the public name to its index. That index is size - 1, so the push must
// come before the add.
void addSlot(Vm& vm, ClassObject* c, std::string_view name, Value initial) {
    Traits* t = c->instanceTraits;
    SlotInfo si;
    si.initial = initial;
    si.typeResolved = true;
    t->slots.push_back(si);
    t->add(fromUtf8(name), Binding{vm.publicNs, BindingKind::Slot, uint32_t(t->slots.size() - 1)});
}

} // namespace

void installErrorClasses(Vm& vm) {
    CoreClasses& c = vm.classes;
    c.error = defineError(vm, "", "Error", nullptr);
    // Both slots must exist before sub runs, because sub looks up the "name" binding and indexes
    // slots by it.
    addSlot(vm, c.error, "message", Value::string(vm.emptyString()));
    addSlot(vm, c.error, "name", vm.strValue("Error"));
    vm.instanceAccessor(c.error, "errorID", &errorId, nullptr);
    vm.prototypeMethod(c.error, "getStackTrace", &getStackTrace, 0);
    vm.prototypeMethod(c.error, "toString", &errorToString, 0);
    vm.staticMethod(c.error, "getErrorMessage", &getErrorMessage, 1);
    vm.staticMethod(c.error, "throwError", &throwErrorStatic, 2);
    auto sub = [&](std::string_view pkg, std::string_view name) {
        ClassObject* k = defineError(vm, pkg, name, c.error);
        // Each subclass names itself: its instances start with their own "name".
        k->instanceTraits = vm.newTraits(c.error->instanceTraits);
        k->instanceTraits->owner = k;
        const Binding* b = k->instanceTraits->find(u"name", vm.publicNs);
        k->instanceTraits->slots[b->slot].initial = vm.strValue(name);
        return k;
    };
    c.definitionError = sub("", "DefinitionError");
    c.evalError = sub("", "EvalError");
    c.rangeError = sub("", "RangeError");
    c.referenceError = sub("", "ReferenceError");
    c.securityError = sub("", "SecurityError");
    c.syntaxError = sub("", "SyntaxError");
    c.typeError = sub("", "TypeError");
    c.uriError = sub("", "URIError");
    c.verifyError = sub("", "VerifyError");
    c.uninitializedError = sub("", "UninitializedError");
    c.argumentError = sub("", "ArgumentError");
    // The remaining classes are all defined in the flash.errors package.
    for (const char* n : {"IOError", "EOFError", "IllegalOperationError", "MemoryError", "InvalidSWFError",
                          "ScriptTimeoutError", "StackOverflowError"}) {
        const char* pkg = std::string_view(n) == "IOError" || std::string_view(n) == "EOFError" ? "flash.errors" : "flash.errors";
        sub(pkg, n);
    }
}

} // namespace yx::avm2
