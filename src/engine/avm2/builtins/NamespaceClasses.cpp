// Namespace and QName values.
#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/builtins/NamespaceObjects.h"

namespace yx::avm2 {

namespace {

Object* allocNamespace(Vm& vm, ClassObject* cls) {
    auto* n = vm.heap.make<NamespaceObject>(cls->instanceTraits, cls->prototype);
    n->ns = vm.publicNs;
    n->prefix = Value::string(vm.emptyString());
    return n;
}

Object* allocQName(Vm& vm, ClassObject* cls) { return vm.heap.make<QNameObject>(cls->instanceTraits, cls->prototype); }

Value namespaceCtor(Vm& vm, Value self, std::span<const Value> args) {
    NamespaceObject* n = asNs(self);
    if (!n) return Value();
    if (args.size() == 1) {
        if (NamespaceObject* o = asNs(args[0])) {
            n->ns = o->ns;
            n->prefix = o->prefix;
        } else if (QNameObject* q = asQName(args[0])) {
            n->ns = q->ns ? q->ns : vm.publicNs;
            n->prefix = Value();
        } else {
            std::u16string uri = vm.toU16(args[0]);
            n->ns = vm.ns(NsKind::Public, uri);
            n->prefix = uri.empty() ? Value::string(vm.emptyString()) : Value();
        }
    } else if (args.size() >= 2) {
        Value uriV = args[1];
        std::u16string uri = asQName(uriV) && asQName(uriV)->ns ? asQName(uriV)->ns->uri : vm.toU16(uriV);
        n->ns = vm.ns(NsKind::Public, uri);
        n->prefix = args[0].isUndefined() ? Value() : Value::string(vm.toString(args[0]));
    }
    return Value();
}

Value namespaceCall(Vm& vm, Value cls, std::span<const Value> args) {
    if (args.size() == 1 && asNs(args[0])) return args[0];
    return vm.construct(cls, args);
}

Value nsUri(Vm& vm, Value self, std::span<const Value>) {
    NamespaceObject* n = asNs(self);
    return Value::string(vm.str(n && n->ns ? n->ns->uri : u""));
}
Value nsPrefix(Vm& vm, Value self, std::span<const Value>) {
    NamespaceObject* n = asNs(self);
    return n ? n->prefix : Value();
}

Value qnameCtor(Vm& vm, Value self, std::span<const Value> args) {
    QNameObject* q = asQName(self);
    if (!q) return Value();
    Value nameV = args.size() >= 2 ? args[1] : arg(args, 0);
    if (QNameObject* o = asQName(nameV)) {
        q->local = o->local;
        if (args.size() < 2) {
            q->ns = o->ns;
            return Value();
        }
    } else {
        q->local = nameV.isUndefined() ? vm.emptyString() : vm.toString(nameV);
        if (q->local->text == u"*") q->local = nullptr;
    }
    Value nsV = args.size() >= 2 ? args[0] : Value();
    if (nsV.isUndefined()) {
        // No namespace given: "*" names any namespace, anything else the default xml namespace.
        q->ns = !q->local ? nullptr : vm.defaultXmlNs ? vm.defaultXmlNs : vm.publicNs;
    } else if (nsV.isNull()) {
        q->ns = nullptr;
    } else if (NamespaceObject* n = asNs(nsV)) {
        q->ns = n->ns;
        q->prefix = n->prefix.isString() ? n->prefix.asString() : nullptr;
    } else if (QNameObject* o = asQName(nsV)) {
        q->ns = o->ns;
    } else {
        q->ns = vm.ns(NsKind::Public, vm.toU16(nsV));
    }
    return Value();
}

Value qnameCall(Vm& vm, Value cls, std::span<const Value> args) {
    if (args.size() == 1 && asQName(args[0])) return args[0];
    return vm.construct(cls, args);
}

Value qnameLocal(Vm& vm, Value self, std::span<const Value>) {
    QNameObject* q = asQName(self);
    return Value::string(q && q->local ? q->local : vm.str("*"));
}
Value qnameUri(Vm& vm, Value self, std::span<const Value>) {
    QNameObject* q = asQName(self);
    if (!q || !q->ns) return Value::null();
    return Value::string(vm.str(q->ns->uri));
}
Value qnameToString(Vm& vm, Value self, std::span<const Value>) {
    QNameObject* q = asQName(self);
    if (!q) return vm.strValue("");
    std::u16string local = q->local ? q->local->text : u"*";
    if (!q->ns) return Value::string(vm.str(u"*::" + local));
    if (q->ns->uri.empty()) return Value::string(vm.str(local));
    return Value::string(vm.str(q->ns->uri + u"::" + local));
}

} // namespace

Object* Vm::newNamespaceObject(const Ns* n, String* prefix) {
    auto* o = static_cast<NamespaceObject*>(allocInstance(classes.namespaceClass));
    o->ns = n;
    o->prefix = prefix ? Value::string(prefix) : Value();
    return o;
}

const Ns* Vm::namespaceOf(const Value& v) {
    if (NamespaceObject* n = asNs(v)) return n->ns;
    return nullptr;
}

void Vm::qnameParts(const Value& v, Name& out) {
    QNameObject* q = asQName(v);
    if (!q) return;
    out.local = q->local;
    if (q->attribute) out.attribute = true;
    if (q->ns) {
        out.single = q->ns;
        out.nss = {};
        out.anyNs = false;
    } else {
        out.anyNs = true;
    }
}

void installNamespaceClasses(Vm& vm) {
    ClassObject* ns = vm.defineClass("", "Namespace", nullptr, &namespaceCtor, &allocNamespace);
    vm.classes.namespaceClass = ns;
    ns->call = &namespaceCall;
    ns->isFinal = ns->isSealed = true;
    vm.instanceAccessor(ns, "uri", &nsUri, nullptr);
    vm.instanceAccessor(ns, "prefix", &nsPrefix, nullptr);
    vm.prototypeMethod(ns, "toString", &nsUri, 0);
    vm.prototypeMethod(ns, "valueOf", &nsUri, 0);
    vm.staticConst(ns, "length", Value::integer(2));

    ClassObject* qn = vm.defineClass("", "QName", nullptr, &qnameCtor, &allocQName);
    vm.classes.qname = qn;
    qn->call = &qnameCall;
    qn->isFinal = qn->isSealed = true;
    vm.instanceAccessor(qn, "localName", &qnameLocal, nullptr);
    vm.instanceAccessor(qn, "uri", &qnameUri, nullptr);
    vm.prototypeMethod(qn, "toString", &qnameToString, 0);
    vm.prototypeMethod(qn, "valueOf", &qnameToString, 0);
    vm.staticConst(qn, "length", Value::integer(2));
}

} // namespace yx::avm2
