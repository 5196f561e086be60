// Defining native classes, methods and globals.
#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/xml/XmlObject.h"
#include "engine/avm2/flash/Events.h"

namespace yx::avm2 {

void Vm::installBuiltins() {
    builtins_ = heap.make<Object>(newTraits(), nullptr);
    builtinScript_.global = builtins_;
    builtinScript_.state = ScriptEnv::State::Done;
    installObjectClasses(*this);
    installPrimitiveClasses(*this);
    installStringClass(*this);
    installArrayClass(*this);
    installVectorClass(*this);
    installRegExpClass(*this);
    installErrorClasses(*this);
    installMathClass(*this);
    installDateClass(*this);
    installNamespaceClasses(*this);
    installDateClass(*this);
    installJsonClass(*this);
    installDictionaryClass(*this);
    installXmlClasses(*this);
    installByteArrayClass(*this);
    installProxyClass(*this);
    installGlobalFunctions(*this);
    installEventDispatcher(*this);
    installEventClasses(*this);
}

ClassObject* Vm::defineClass(std::string_view pkg, std::string_view name, ClassObject* base,
                             NativeFn ctor, NativeAlloc alloc) {
    if (!base && classes.object) base = classes.object;
    Traits* statics = newTraits(classes.cls ? classes.cls->instanceTraits : nullptr);
    auto* cls = heap.make<ClassObject>(statics, classes.cls ? classes.cls->prototype : nullptr);
    cls->cls = classes.cls;
    cls->name = fromUtf8(name);
    cls->ns = ns(NsKind::Public, fromUtf8(pkg));
    cls->base = base;
    cls->instanceTraits = newTraits(base ? base->instanceTraits : nullptr);
    cls->instanceTraits->owner = cls;
    cls->prototype = heap.make<Object>(nullptr, base ? base->prototype : nullptr);
    cls->prototype->dyn.set(str("constructor"), Value::object(cls), true);
    if (ctor) cls->init.native = ctor;
    cls->alloc = alloc ? alloc : base ? base->alloc : nullptr;
    if (base) cls->interfaces = base->interfaces;
    classRoots_.push_back(cls);
    defineGlobal(pkg, name, Value::object(cls));
    return cls;
}

void Vm::prototypeMethod(ClassObject* cls, std::string_view name, NativeFn fn, int length) {
    MethodRef ref;
    ref.native = fn;
    FunctionObject* f = newFunction(ref, length);
    String* key = str(name);
    cls->prototype->dyn.set(key, Value::object(f), true);
    Traits* t = cls->instanceTraits;
    t->methods.push_back(ref);
    Binding b{as3Ns, BindingKind::Method};
    b.method = uint32_t(t->methods.size() - 1);
    t->add(key->text, b);
}

void Vm::instanceMethod(ClassObject* cls, std::string_view name, NativeFn fn, int length) {
    MethodRef ref;
    ref.native = fn;
    Traits* t = cls->instanceTraits;
    t->methods.push_back(ref);
    Binding b{publicNs, BindingKind::Method};
    b.method = uint32_t(t->methods.size() - 1);
    t->add(fromUtf8(name), b);
}

void Vm::staticMethod(ClassObject* cls, std::string_view name, NativeFn fn, int length) {
    MethodRef ref;
    ref.native = fn;
    Traits* t = cls->traits;
    t->methods.push_back(ref);
    Binding b{publicNs, BindingKind::Method};
    b.method = uint32_t(t->methods.size() - 1);
    t->add(fromUtf8(name), b);
    Binding a = b;
    a.ns = as3Ns;
    t->add(fromUtf8(name), a);
}

void Vm::staticConst(ClassObject* cls, std::string_view name, Value v) {
    Traits* t = cls->traits;
    SlotInfo si;
    si.initial = v;
    si.typeResolved = true;
    t->slots.push_back(si);
    cls->slots.resize(t->slots.size());
    cls->slots.back() = v;
    t->add(fromUtf8(name), Binding{publicNs, BindingKind::Const, uint32_t(t->slots.size() - 1)});
}

static void addAccessor(Traits* t, const Ns* ns, std::string_view name, NativeFn getter, NativeFn setter) {
    Binding b{ns, BindingKind::Accessor};
    if (getter) {
        t->methods.push_back(MethodRef{nullptr, getter, nullptr});
        b.method = uint32_t(t->methods.size() - 1);
    }
    if (setter) {
        t->methods.push_back(MethodRef{nullptr, setter, nullptr});
        b.setter = uint32_t(t->methods.size() - 1);
    }
    t->add(fromUtf8(name), b);
}

void Vm::instanceAccessor(ClassObject* cls, std::string_view name, NativeFn getter, NativeFn setter) {
    addAccessor(cls->instanceTraits, publicNs, name, getter, setter);
}

void Vm::staticAccessor(ClassObject* cls, std::string_view name, NativeFn getter, NativeFn setter) {
    addAccessor(cls->traits, publicNs, name, getter, setter);
}

void Vm::defineGlobal(std::string_view pkg, std::string_view name, Value v) {
    const Ns* n = ns(NsKind::Public, fromUtf8(pkg));
    Traits* t = builtins_->traits;
    SlotInfo si;
    si.initial = v;
    si.typeResolved = true;
    t->slots.push_back(si);
    builtins_->slots.push_back(v);
    std::u16string local = fromUtf8(name);
    t->add(local, Binding{n, BindingKind::Const, uint32_t(t->slots.size() - 1)});
    auto& list = definitions_[local];
    for (auto& d : list)
        if (d.first == n) return;
    list.emplace_back(n, &builtinScript_);
}

void Vm::defineGlobalFunction(std::string_view pkg, std::string_view name, NativeFn fn, int length) {
    MethodRef ref;
    ref.native = fn;
    defineGlobal(pkg, name, Value::object(newFunction(ref, length)));
}

void Vm::gateDefinition(std::string_view name, int minSwfVersion) {
    definitionGates_[fromUtf8(name)] = minSwfVersion;
}

} // namespace yx::avm2
