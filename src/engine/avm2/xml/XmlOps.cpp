// E4X's operators on XML values: equality, and method calls, which look for a method before
// a child of the same name and fall back as E4X defines.
#include "engine/avm2/builtins/NamespaceObjects.h"
#include "engine/avm2/xml/XmlObject.h"

namespace yx::avm2::e4x {

bool equals(Vm& vm, XmlObject* a, XmlObject* b) {
    if (a == b) return true;
    TreeDepth depth(vm);
    if (a->kind != b->kind) return false;
    auto same = [](String* x, String* y) { return x == y || (x && y && x->text == y->text); };
    if (!same(a->local, b->local) || !same(a->uri, b->uri)) return false;
    if (a->kind != XmlKind::Element) return same(a->value, b->value);
    if (a->attributes.size() != b->attributes.size() || a->children.size() != b->children.size()) return false;
    for (XmlObject* x : a->attributes) {
        bool found = false;
        for (XmlObject* y : b->attributes)
            if (same(x->local, y->local) && same(x->uri, y->uri) && same(x->value, y->value)) found = true;
        if (!found) return false;
    }
    for (size_t i = 0; i < a->children.size(); ++i)
        if (!equals(vm, a->children[i], b->children[i])) return false;
    return true;
}

namespace {

bool textLike(const XmlObject* x) { return x->kind == XmlKind::Text || x->kind == XmlKind::Attribute; }

bool listEquals(Vm& vm, XmlListObject* l, const Value& v) {
    if (v.isUndefined() && l->items.empty()) return true;
    if (XmlListObject* o = asXmlList(v)) {
        if (o->items.size() != l->items.size()) return false;
        for (size_t i = 0; i < l->items.size(); ++i) {
            bool r = false;
            looseEquals(vm, Value::object(l->items[i]), Value::object(o->items[i]), r);
            if (!r) return false;
        }
        return true;
    }
    if (l->items.size() == 1) {
        Value item = Value::object(l->items[0]);
        bool r = false;
        if (looseEquals(vm, item, v, r)) return r;
        return vm.looseEquals(item, v);
    }
    return false;
}

} // namespace

bool looseEquals(Vm& vm, const Value& a, const Value& b, bool& result) {
    // Namespaces are equal by URI, QNames by URI and local name.
    ClassObject* ca = a.isObject() ? a.asObject()->cls : nullptr;
    if (ca && ca == vm.classes.namespaceClass) {
        NamespaceObject* na = asNs(a);
        NamespaceObject* nb = asNs(b);
        if (!na || !nb) return false;
        result = (na->ns ? na->ns->uri : u"") == (nb->ns ? nb->ns->uri : u"");
        return true;
    }
    if (ca && ca == vm.classes.qname) {
        QNameObject* qa = asQName(a);
        QNameObject* qb = asQName(b);
        if (!qa || !qb) return false;
        bool sameLocal = qa->local == qb->local || (qa->local && qb->local && qa->local->text == qb->local->text);
        bool sameNs = qa->ns == qb->ns || (qa->ns && qb->ns && qa->ns->uri == qb->ns->uri);
        result = sameLocal && sameNs;
        return true;
    }
    if (!(a.isObject() && a.asObject()->xmlLike) && !(b.isObject() && b.asObject()->xmlLike)) return false;
    XmlListObject* la = asXmlList(a);
    XmlListObject* lb = asXmlList(b);
    if (la || lb) {
        result = la ? listEquals(vm, la, b) : listEquals(vm, lb, a);
        return true;
    }
    XmlObject* xa = asXml(a);
    XmlObject* xb = asXml(b);
    if (!xa && !xb) return false;
    if (xa && xb) {
        if ((textLike(xa) && hasSimpleContent(xb)) || (textLike(xb) && hasSimpleContent(xa)))
            result = nodeString(vm, xa) == nodeString(vm, xb);
        else
            result = equals(vm, xa, xb);
        return true;
    }
    XmlObject* x = xa ? xa : xb;
    const Value& other = xa ? b : a;
    if (other.isNullish()) {
        result = false;
        return true;
    }
    if (hasSimpleContent(x)) {
        result = nodeString(vm, x) == vm.toU16(other);
        return true;
    }
    result = vm.looseEquals(Value::string(vm.str(nodeString(vm, x))), other);
    return true;
}

Value callMethod(Vm& vm, Object* o, const Name& name, std::span<const Value> args) {
    if (o->traits && name.local)
        if (const Binding* b = o->traits->find(name); b && b->kind == BindingKind::Method)
            return vm.callRef(o->traits->methods[b->method], Value::object(o), args);
    if (name.local && name.hasPublic())
        for (Object* p = o->proto; p; p = p->proto)
            if (Value* f = p->dyn.find(name.local->text); f && f->isObject() && dynamic_cast<FunctionObject*>(f->asObject()))
                return vm.call(*f, Value::object(o), args);
    if (auto* l = dynamic_cast<XmlListObject*>(o); l && l->items.size() == 1)
        return callMethod(vm, l->items[0], name, args);
    if (auto* x = dynamic_cast<XmlObject*>(o); x && hasSimpleContent(x))
        return vm.callProperty(Value::string(vm.str(nodeString(vm, x))), name, args);
    vm.throwTypeError(1006, {vm.nameForError(name)});
}

} // namespace yx::avm2::e4x
