// flash.utils.Proxy: a subclass answers property access, calls, deletion and enumeration
// through its flash_proxy methods. Fixed properties of the subclass are reached directly.
#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

constexpr std::u16string_view kProxyUri = u"http://www.adobe.com/2006/actionscript/flash/proxy";

class ProxyObject final : public Object {
public:
    using Object::Object;

    bool proxy(Vm& vm, ProxyOp op, const Name& name, std::span<const Value> args, Value& out) override {
        static constexpr const char16_t* methods[] = {u"getProperty", u"setProperty", u"hasProperty",
                                                      u"deleteProperty", u"callProperty"};
        // The `in` operator hands over the name as the text it was given.
        Value key = op == ProxyOp::Has && name.local ? Value::string(name.local) : qnameOf(vm, name);
        std::vector<Value> full{key};
        full.insert(full.end(), args.begin(), args.end());
        out = callHandler(vm, methods[int(op)], full);
        return true;
    }
    int64_t proxyNextIndex(Vm& vm, uint32_t index) override {
        Value a[1] = {Value::integer(int32_t(index))};
        int32_t next = vm.toInt32(callHandler(vm, u"nextNameIndex", a));
        return next > 0 ? next : 0;
    }
    uint32_t specialCount() const override { return UINT32_MAX; } // every index the program gave
    Value specialKey(Vm& vm, uint32_t i) override {
        Value a[1] = {Value::integer(int32_t(i))};
        return callHandler(vm, u"nextName", a);
    }
    Value specialValue(Vm& vm, uint32_t i) override {
        Value a[1] = {Value::integer(int32_t(i))};
        return callHandler(vm, u"nextValue", a);
    }
    const char* nativeKind() const override { return "Proxy"; }

private:
    Value callHandler(Vm& vm, std::u16string_view method, std::span<const Value> args) {
        const Ns* ns = vm.ns(NsKind::Public, kProxyUri);
        const Binding* b = traits->find(std::u16string(method), ns);
        if (!b || b->kind != BindingKind::Method) return Value();
        return vm.callRef(traits->methods[b->method], Value::object(this), args);
    }

    // The QName a handler receives: the public namespace when the name allows it.
    static Value qnameOf(Vm& vm, const Name& name) {
        Value local = name.local ? Value::string(name.local) : name.hasKey ? name.key : vm.strValue("*");
        Value nsValue = Value::null(); // any namespace: "*::name"
        if (!name.anyNs) {
            const Ns* ns = vm.publicNs;
            if (!name.hasPublic() && !name.namespaces().empty()) ns = name.namespaces()[0];
            nsValue = Value::object(vm.newNamespaceObject(ns, nullptr));
        }
        Value a[2] = {nsValue, local};
        return vm.construct(Value::object(vm.classes.qname), a);
    }
};

Object* allocProxy(Vm& vm, ClassObject* cls) {
    auto* p = vm.heap.make<ProxyObject>(cls->instanceTraits, cls->prototype);
    p->cls = cls;
    return p;
}

// Names reach the handlers as QNames, which carry no attribute mark.
Value isAttribute(Vm&, Value, std::span<const Value>) { return Value::boolean(false); }

// What Proxy itself does for a handler a subclass did not override: IllegalOperationError
// with the handler's own error number.
template <int Id> Value notImplemented(Vm& vm, Value, std::span<const Value>) {
    ClassObject* c = vm.findClass(u"flash.errors.IllegalOperationError");
    vm.throwError(c ? c : vm.classes.error, Id);
}

template <int Id> void handler(Vm& vm, ClassObject* c, const Ns* ns, std::u16string_view name) {
    Traits* t = c->instanceTraits;
    t->methods.push_back(MethodRef{nullptr, &notImplemented<Id>, nullptr});
    Binding b{ns, BindingKind::Method};
    b.method = uint32_t(t->methods.size() - 1);
    t->add(std::u16string(name), b);
}

} // namespace

void installProxyClass(Vm& vm) {
    ClassObject* c = vm.defineClass("flash.utils", "Proxy", nullptr, nullptr, &allocProxy);
    const Ns* ns = vm.ns(NsKind::Public, kProxyUri);
    vm.defineGlobal("flash.utils", "flash_proxy", Value::object(vm.newNamespaceObject(ns, nullptr)));
    handler<2088>(vm, c, ns, u"getProperty");
    handler<2089>(vm, c, ns, u"setProperty");
    handler<2090>(vm, c, ns, u"callProperty");
    handler<2091>(vm, c, ns, u"hasProperty");
    handler<2092>(vm, c, ns, u"deleteProperty");
    handler<2093>(vm, c, ns, u"getDescendants");
    handler<2105>(vm, c, ns, u"nextNameIndex");
    handler<2106>(vm, c, ns, u"nextName");
    handler<2107>(vm, c, ns, u"nextValue");
    Traits* t = c->instanceTraits;
    t->methods.push_back(MethodRef{nullptr, &isAttribute, nullptr});
    Binding b{ns, BindingKind::Method};
    b.method = uint32_t(t->methods.size() - 1);
    t->add(u"isAttribute", b);
}

} // namespace yx::avm2
