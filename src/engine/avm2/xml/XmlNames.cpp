// E4X names: how a multiname, a QName or a string names XML nodes, and namespaces in scope.
#include "engine/avm2/builtins/NamespaceObjects.h"
#include "engine/avm2/xml/XmlObject.h"
#include "engine/avm2/xml/XmlParser.h"

namespace yx::avm2::e4x {

namespace {

bool indexKey(const Value& k, uint32_t& i) {
    if (k.isInt()) {
        if (k.asInt() < 0) return false;
        i = uint32_t(k.asInt());
        return true;
    }
    if (k.isUInt()) {
        i = k.asUInt();
        return true;
    }
    if (k.isDouble()) {
        double d = k.asDouble();
        if (d >= 0 && d < 4294967295.0 && d == double(uint32_t(d))) {
            i = uint32_t(d);
            return true;
        }
        return false;
    }
    if (k.isString()) return Vm::isArrayIndex(k.asString()->text, i);
    return false;
}

void addUri(XmlName& r, String* uri) {
    for (String* u : r.uris)
        if (u->text == uri->text) return;
    r.uris.push_back(uri);
}

} // namespace

XmlObject* asXml(const Value& v) {
    return v.isObject() && v.asObject()->xmlLike ? dynamic_cast<XmlObject*>(v.asObject()) : nullptr;
}
XmlListObject* asXmlList(const Value& v) {
    return v.isObject() && v.asObject()->xmlLike ? dynamic_cast<XmlListObject*>(v.asObject()) : nullptr;
}

String* defaultNamespaceUri(Vm& vm) {
    return vm.defaultXmlNs ? vm.str(vm.defaultXmlNs->uri) : vm.emptyString();
}

XmlName nameFromValue(Vm& vm, const Value& v, bool attribute) {
    XmlName r;
    r.attribute = attribute;
    if (QNameObject* q = asQName(v)) {
        r.attribute = attribute || q->attribute;
        r.local = q->local;
        r.prefix = q->prefix;
        if (q->ns) r.uris.push_back(vm.str(q->ns->uri));
        else r.anyNs = true;
        return r;
    }
    if (!attribute && indexKey(v, r.index)) {
        r.isIndex = true;
        return r;
    }
    std::u16string s = vm.toU16(v);
    if (!attribute && !s.empty() && s[0] == u'@') {
        r.attribute = true;
        s.erase(0, 1);
    }
    if (s == u"*") {
        r.anyNs = true;
        return r;
    }
    r.local = vm.str(s);
    r.uris.push_back(r.attribute ? vm.emptyString() : defaultNamespaceUri(vm));
    return r;
}

XmlName nameFromMultiname(Vm& vm, const Name& n) {
    if (n.hasKey) {
        uint32_t i;
        if (!n.attribute && indexKey(n.key, i)) {
            XmlName r;
            r.isIndex = true;
            r.index = i;
            return r;
        }
        if (n.key.isString() || n.key.isNumeric()) {
            std::u16string s = vm.toU16(n.key);
            if (!s.empty() && s[0] == u'@') return nameFromValue(vm, n.key, false);
            if (s == u"*") {
                XmlName r;
                r.attribute = n.attribute;
                r.anyNs = true;
                return r;
            }
        } else if (!n.key.isNullish() && !asQName(n.key)) {
            // Objects name by their string value (AttributeName-like values included).
            return nameFromValue(vm, Value::string(vm.toString(n.key)), n.attribute);
        }
    }
    XmlName r;
    r.attribute = n.attribute;
    // A constant name that spells an index is the index (x[0] compiled as a QName).
    if (!n.attribute && n.local && Vm::isArrayIndex(n.local->text, r.index)) {
        r.isIndex = true;
        return r;
    }
    r.local = n.local && n.local->text == u"*" ? nullptr : n.local;
    if (n.anyNs) {
        r.anyNs = true;
        return r;
    }
    bool unqualified = false;
    for (const Ns* ns : n.namespaces()) {
        if (ns->kind == NsKind::Private || ns->kind == NsKind::Protected || ns->kind == NsKind::StaticProtected)
            continue;
        if (ns->kind == NsKind::PackageInternal) continue;
        if (ns->isPublic()) {
            unqualified = true;
            addUri(r, n.attribute ? vm.emptyString() : defaultNamespaceUri(vm));
        } else {
            addUri(r, vm.str(ns->uri));
        }
    }
    // "*" written without a namespace means any namespace, as ToXMLName("*") does.
    if (!r.local && unqualified) r.anyNs = true;
    return r;
}

bool matches(const XmlName& n, const XmlObject* node) {
    bool element = node->kind == XmlKind::Element;
    if (n.attribute) {
        if (node->kind != XmlKind::Attribute) return false;
        if (n.local && node->local->text != n.local->text) return false;
    } else {
        if (n.local && !(element && node->local->text == n.local->text)) return false;
        if (!n.anyNs && !element) return false;
    }
    if (n.anyNs) return true;
    for (String* u : n.uris)
        if (u->text == node->uri->text) return true;
    return false;
}

bool isXmlName(Vm& vm, const Value& v) {
    if (QNameObject* q = asQName(v)) return q->local && xml::isNCName(q->local->text);
    if (v.isNullish()) return false;
    return xml::isNCName(vm.toU16(v));
}

Value qnameOf(Vm& vm, const XmlObject* x) {
    if (x->kind == XmlKind::Text || x->kind == XmlKind::Comment) return Value::null();
    Value args[2] = {Value::string(x->uri ? x->uri : vm.emptyString()), Value::string(x->local)};
    Value q = vm.construct(Value::object(vm.classes.qname), args);
    if (QNameObject* qo = asQName(q)) {
        qo->prefix = x->prefix;
        qo->attribute = x->kind == XmlKind::Attribute;
    }
    return q;
}

Value namespaceValue(Vm& vm, const XmlNs& ns) {
    return Value::object(vm.newNamespaceObject(vm.ns(NsKind::Public, ns.uri->text), ns.prefix));
}

bool namespaceParts(Vm& vm, const Value& v, XmlNs& out) {
    if (NamespaceObject* n = asNs(v)) {
        out.uri = vm.str(n->ns ? n->ns->uri : u"");
        out.prefix = n->prefix.isString() ? n->prefix.asString() : nullptr;
        return true;
    }
    if (QNameObject* q = asQName(v)) {
        out.uri = vm.str(q->ns ? q->ns->uri : u"");
        out.prefix = q->prefix;
        return true;
    }
    out.uri = vm.toString(v);
    out.prefix = out.uri->text.empty() ? vm.emptyString() : nullptr;
    return true;
}

std::vector<XmlNs> inScopeNamespaces(Vm&, XmlObject* x) {
    std::vector<XmlNs> out;
    for (XmlObject* e = x; e; e = e->parent)
        for (const XmlNs& ns : e->namespaces) {
            bool shadowed = false;
            for (const XmlNs& o : out)
                if (o.prefix && ns.prefix && o.prefix->text == ns.prefix->text) shadowed = true;
            if (!shadowed) out.push_back(ns);
        }
    return out;
}

namespace {

// A prefix rebound to another namespace no longer names the nodes that used it, down to
// where a descendant declares it again.
void forgetPrefix(XmlObject* x, const std::u16string& prefix) {
    std::vector<XmlObject*> stack{x};
    while (!stack.empty()) {
        XmlObject* e = stack.back();
        stack.pop_back();
        if (e != x) {
            bool redeclared = false;
            for (const XmlNs& d : e->namespaces)
                if (d.prefix && d.prefix->text == prefix) redeclared = true;
            if (redeclared) continue;
        }
        if (e->prefix && e->prefix->text == prefix) e->prefix = nullptr;
        for (XmlObject* a : e->attributes)
            if (a->prefix && a->prefix->text == prefix) a->prefix = nullptr;
        for (XmlObject* c : e->children)
            if (c->kind == XmlKind::Element) stack.push_back(c);
    }
}

} // namespace

void addInScopeNamespace(Vm& vm, XmlObject* x, const XmlNs& ns) {
    if (x->kind != XmlKind::Element || !ns.prefix) return;
    // The empty prefix binds no namespace name but the empty one.
    if (ns.prefix->text.empty() && x->uri->text.empty()) return;
    for (XmlNs& o : x->namespaces)
        if (o.prefix && o.prefix->text == ns.prefix->text) {
            if (o.uri->text == ns.uri->text) return;
            forgetPrefix(x, ns.prefix->text);
            o.uri = ns.uri;
            return;
        }
    for (XmlObject* e = x; e; e = e->parent)
        for (const XmlNs& o : e->namespaces)
            if (o.prefix && o.prefix->text == ns.prefix->text && o.uri->text == ns.uri->text) return;
    x->namespaces.push_back(ns);
}

TreeDepth::TreeDepth(Vm& v) : vm(v) {
    // Deep enough for real documents, shallow enough for the native stack.
    if (++vm.xmlDepth > 2000) {
        --vm.xmlDepth;
        vm.throwError(vm.classes.error, 1023);
    }
}
TreeDepth::~TreeDepth() { --vm.xmlDepth; }

} // namespace yx::avm2::e4x
