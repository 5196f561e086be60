#pragma once
// Namespace and QName instances, shared with E4X (XML names are QNames, XML namespaces
// Namespace values).

#include "engine/avm2/Vm.h"

namespace yx::avm2 {

class NamespaceObject final : public Object {
public:
    using Object::Object;
    const Ns* ns = nullptr;
    Value prefix; // undefined when unknown
    const char* nativeKind() const override { return "Namespace"; }
    void trace(Heap& heap) override {
        Object::trace(heap);
        heap.mark(prefix);
    }
};

class QNameObject final : public Object {
public:
    using Object::Object;
    const Ns* ns = nullptr; // null: any namespace
    String* local = nullptr; // null: any name
    String* prefix = nullptr; // the namespace's prefix when known (names of XML nodes)
    bool attribute = false;   // the name of an attribute: looking it up finds attributes
    const char* nativeKind() const override { return "QName"; }
    void trace(Heap& heap) override {
        Object::trace(heap);
        heap.mark(local);
        heap.mark(prefix);
    }
};

inline NamespaceObject* asNs(const Value& v) {
    return v.isObject() ? dynamic_cast<NamespaceObject*>(v.asObject()) : nullptr;
}
inline QNameObject* asQName(const Value& v) {
    return v.isObject() ? dynamic_cast<QNameObject*>(v.asObject()) : nullptr;
}

} // namespace yx::avm2
