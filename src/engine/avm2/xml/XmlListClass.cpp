// The XMLList class: list versions of XML's methods, and XML's node methods for lists of one.
#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/xml/XmlMethods.h"

namespace yx::avm2 {

using namespace e4x;

namespace {

XmlListObject* selfList(Vm& vm, const Value& v) {
    if (XmlListObject* l = asXmlList(v)) return l;
    if (asXml(v)) return toXmlList(vm, v);
    vm.throwTypeError(1034, {vm.describeForError(v), "XMLList"});
}

#define LIST_METHOD(fn) Value fn(Vm& vm, Value selfV, std::span<const Value> args)
#define L XmlListObject* l = selfList(vm, selfV)

// Applies an XML method to each item and gathers the lists it returns.
Value gather(Vm& vm, XmlListObject* l, const char* method, std::span<const Value> args) {
    XmlListObject* out = newList(vm, l);
    for (XmlObject* x : l->items)
        if (x->kind == XmlKind::Element) append(out, vm.call(vm.get(Value::object(vm.classes.xml->prototype), method), Value::object(x), args));
    return Value::object(out);
}

LIST_METHOD(attribute) { L; return gather(vm, l, "attribute", args); }
LIST_METHOD(attributes) { L; return gather(vm, l, "attributes", args); }
LIST_METHOD(child) { L; return gather(vm, l, "child", args); }
LIST_METHOD(children) { L; return gather(vm, l, "children", args); }
LIST_METHOD(comments) { L; return gather(vm, l, "comments", args); }
LIST_METHOD(elements) { L; return gather(vm, l, "elements", args); }
LIST_METHOD(processingInstructions) { L; return gather(vm, l, "processingInstructions", args); }
LIST_METHOD(text) { L; return gather(vm, l, "text", args); }
LIST_METHOD(descendantsM) { L; return Value::object(descendants(vm, Value::object(l), nameArg(vm, args, 0, false))); }
LIST_METHOD(contains) {
    L;
    for (XmlObject* x : l->items)
        if (vm.looseEquals(Value::object(x), arg(args, 0))) return Value::boolean(true);
    return Value::boolean(false);
}
LIST_METHOD(copy) {
    L;
    XmlListObject* out = newList(vm, l->target, l->hasTargetName ? &l->targetName : nullptr);
    for (XmlObject* x : l->items) out->items.push_back(deepCopy(vm, x));
    return Value::object(out);
}
LIST_METHOD(hasComplexContent) {
    L;
    if (l->items.size() == 1) {
        XmlObject* x = l->items[0];
        if (x->kind != XmlKind::Element) return Value::boolean(false);
        for (XmlObject* c : x->children)
            if (c->kind == XmlKind::Element) return Value::boolean(true);
        return Value::boolean(false);
    }
    for (XmlObject* x : l->items)
        if (x->kind == XmlKind::Element) return Value::boolean(true);
    return Value::boolean(false);
}
LIST_METHOD(hasSimpleContentM) { L; return Value::boolean(listHasSimpleContent(l)); }
LIST_METHOD(hasOwnPropertyM) {
    if (!isXmlValue(selfV) && selfV.isObject())
        return Value::boolean(selfV.asObject()->dyn.find(vm.toU16(arg(args, 0))) != nullptr);
    L;
    if (has(vm, l, nameFromValue(vm, arg(args, 0)))) return Value::boolean(true);
    return Value::boolean(l->dyn.find(vm.toU16(arg(args, 0))) != nullptr);
}
LIST_METHOD(length) { L; return Value::integer(int32_t(l->items.size())); }
LIST_METHOD(normalizeM) {
    L;
    for (size_t i = 0; i < l->items.size();) {
        XmlObject* x = l->items[i];
        if (x->kind == XmlKind::Element) {
            normalize(vm, x);
            ++i;
        } else if (x->kind == XmlKind::Text) {
            std::u16string s = x->value->text;
            while (i + 1 < l->items.size() && l->items[i + 1]->kind == XmlKind::Text) {
                s += l->items[i + 1]->value->text;
                XmlName idx;
                idx.isIndex = true;
                idx.index = uint32_t(i + 1);
                remove(vm, l, idx);
            }
            if (s.empty()) {
                XmlName idx;
                idx.isIndex = true;
                idx.index = uint32_t(i);
                remove(vm, l, idx);
            } else {
                x->value = vm.str(s);
                ++i;
            }
        } else {
            ++i;
        }
    }
    return Value::object(l);
}
LIST_METHOD(parent) {
    L;
    if (l->items.empty()) return Value();
    XmlObject* p = l->items[0]->parent;
    for (XmlObject* x : l->items)
        if (x->parent != p) return Value();
    return p ? Value::object(p) : Value();
}
LIST_METHOD(propertyIsEnumerable) {
    L;
    uint32_t i;
    return Value::boolean(Vm::isArrayIndex(vm.toU16(arg(args, 0)), i) && i < l->items.size());
}
LIST_METHOD(toStringM) {
    if (selfV.isObject() && selfV.asObject() == vm.classes.xmlList->prototype) return Value::string(vm.emptyString());
    L;
    return Value::string(vm.str(toStringValue(vm, Value::object(l))));
}
LIST_METHOD(toXMLStringM) { L; return Value::string(vm.str(toXmlString(vm, Value::object(l)))); }
LIST_METHOD(valueOf) { return selfV; }
LIST_METHOD(toJSON) { return vm.strValue("XMLList"); }

// XML's node methods reach a list's only item; other lengths are an error naming the method.
template <const char* Name> Value oneItem(Vm& vm, Value selfV, std::span<const Value> args) {
    XmlListObject* l = selfList(vm, selfV);
    if (l->items.size() != 1) vm.throwTypeError(1086, {Name});
    return vm.call(vm.get(Value::object(vm.classes.xml->prototype), Name), Value::object(l->items[0]), args);
}

#define ONE(n) constexpr char n##Name[] = #n;
ONE(addNamespace) ONE(appendChild) ONE(childIndex) ONE(inScopeNamespaces) ONE(insertChildAfter)
ONE(insertChildBefore) ONE(localName) ONE(name) ONE(namespaceDeclarations) ONE(nodeKind)
ONE(removeNamespace) ONE(replace) ONE(setChildren) ONE(setLocalName) ONE(setName) ONE(setNamespace)
constexpr char namespaceName[] = "namespace";
#undef ONE

Object* allocList(Vm& vm, ClassObject* cls) { return vm.heap.make<XmlListObject>(cls->instanceTraits, cls->prototype); }

Value listCall(Vm& vm, Value, std::span<const Value> args) { return Value::object(toXmlList(vm, arg(args, 0))); }

Value listConstruct(Vm& vm, Value, std::span<const Value> args) {
    Value v = arg(args, 0);
    XmlListObject* l = toXmlList(vm, v);
    if (isXmlValue(v)) {
        XmlListObject* copy = newList(vm);
        copy->items = l->items;
        if (asXmlList(v)) {
            for (XmlObject*& x : copy->items) x = deepCopy(vm, x);
        }
        return Value::object(copy);
    }
    return Value::object(l);
}

} // namespace

void installXmlListClass(Vm& vm) {
    ClassObject* c = vm.defineClass("", "XMLList", nullptr, nullptr, &allocList);
    vm.classes.xmlList = c;
    c->call = &listCall;
    c->construct = &listConstruct;
    c->isFinal = true;
    struct M {
        const char* name;
        NativeFn fn;
        int length;
    };
    static const M methods[] = {
        {"attribute", &attribute, 1}, {"attributes", &attributes, 0}, {"child", &child, 1},
        {"children", &children, 0}, {"comments", &comments, 0}, {"contains", &contains, 1},
        {"copy", &copy, 0}, {"descendants", &descendantsM, 0}, {"elements", &elements, 0},
        {"hasComplexContent", &hasComplexContent, 0}, {"hasOwnProperty", &hasOwnPropertyM, 1},
        {"hasSimpleContent", &hasSimpleContentM, 0}, {"length", &length, 0}, {"normalize", &normalizeM, 0},
        {"parent", &parent, 0}, {"processingInstructions", &processingInstructions, 0},
        {"propertyIsEnumerable", &propertyIsEnumerable, 1}, {"text", &text, 0}, {"toString", &toStringM, 0},
        {"toXMLString", &toXMLStringM, 0}, {"valueOf", &valueOf, 0}, {"toJSON", &toJSON, 1},
        {"addNamespace", &oneItem<addNamespaceName>, 1}, {"appendChild", &oneItem<appendChildName>, 1},
        {"childIndex", &oneItem<childIndexName>, 0}, {"inScopeNamespaces", &oneItem<inScopeNamespacesName>, 0},
        {"insertChildAfter", &oneItem<insertChildAfterName>, 2},
        {"insertChildBefore", &oneItem<insertChildBeforeName>, 2}, {"localName", &oneItem<localNameName>, 0},
        {"name", &oneItem<nameName>, 0}, {"namespace", &oneItem<namespaceName>, 0},
        {"namespaceDeclarations", &oneItem<namespaceDeclarationsName>, 0},
        {"nodeKind", &oneItem<nodeKindName>, 0}, {"removeNamespace", &oneItem<removeNamespaceName>, 1},
        {"replace", &oneItem<replaceName>, 2}, {"setChildren", &oneItem<setChildrenName>, 1},
        {"setLocalName", &oneItem<setLocalNameName>, 1}, {"setName", &oneItem<setNameName>, 1},
        {"setNamespace", &oneItem<setNamespaceName>, 1},
    };
    for (const M& m : methods) vm.prototypeMethod(c, m.name, m.fn, m.length);
    vm.staticConst(c, "length", Value::integer(1));
}

} // namespace yx::avm2
