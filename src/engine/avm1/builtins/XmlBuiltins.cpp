// XMLNode and XML: tree editing, serialisation, namespaces and the document fields.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/builtins/Xml.h"

namespace yx::avm1 {

void XmlData::trace(Tracer& t) {
    t.mark(name);
    t.mark(value);
    t.mark(attributes);
    t.mark(parent);
    for (Object* c : children) t.mark(c);
    t.mark(childArray);
}

XmlData* xmlData(Object* o) { return o ? o->nativeAs<XmlData>() : nullptr; }

XmlData& attachXmlData(Vm& vm, Object* o, int type) {
    auto d = std::make_unique<XmlData>();
    d->type = type;
    d->attributes = vm.newObject();
    XmlData& ref = *d;
    o->native = std::move(d);
    return ref;
}

Object* newXmlNode(Vm& vm, int type, const Value& nameOrValue) {
    // New nodes take whatever XMLNode.prototype is at the time.
    Object* proto = vm.get(vm.xmlNodeProto, "prototype").asObject();
    Object* o = vm.make<Object>(proto);
    XmlData& d = attachXmlData(vm, o, type);
    if (type == 1)
        d.name = nameOrValue;
    else
        d.value = nameOrValue;
    return o;
}

void refreshChildArray(Vm& vm, Object* node) {
    XmlData* d = xmlData(node);
    if (!d || !d->childArray) return;
    Object* a = d->childArray;
    std::vector<std::string> old;
    for (auto& p : a->properties()) old.push_back(p.name);
    for (auto& n : old) a->removeOwn(n, true);
    for (size_t i = 0; i < d->children.size(); ++i) a->defineOwn(std::to_string(i), d->children[i]);
    a->arrayLength = static_cast<int32_t>(d->children.size());
}

namespace {

void detach(Vm& vm, Object* child) {
    XmlData* cd = xmlData(child);
    if (!cd || !cd->parent) return;
    Object* p = cd->parent;
    XmlData* pd = xmlData(p);
    if (pd) {
        std::erase(pd->children, child);
        refreshChildArray(vm, p);
    }
    cd->parent = nullptr;
}

bool isAncestorOrSelf(Object* maybeAncestor, Object* node) {
    for (Object* n = node; n; n = xmlData(n) ? xmlData(n)->parent : nullptr)
        if (n == maybeAncestor) return true;
    return false;
}

} // namespace

void appendXmlChild(Vm& vm, Object* parent, Object* child) {
    detach(vm, child);
    XmlData* pd = xmlData(parent);
    pd->children.push_back(child);
    xmlData(child)->parent = parent;
    refreshChildArray(vm, parent);
}

namespace {

XmlData* self(NativeCall& c) { return xmlData(c.thisObject()); }

// Walks the tree with a stack of its own: trees built by scripts may be nested far deeper
// than the thread's stack would take. Indexes, not iterators, since a name's toString may
// change the tree while it is printed.
void serialize(Vm& vm, Object* root, std::string& out) {
    struct Open {
        Object* node;
        size_t next;        // the child to print next
        std::string close;  // the end tag, empty for a document
    };
    auto openNode = [&](Object* node, std::vector<Open>& stack) {
        XmlData* d = xmlData(node);
        if (!d) return;
        if (d->type == 3) {
            out += escapeXml(vm.toString(d->value));
            return;
        }
        const bool element = !d->name.isNullish();
        std::string close;
        if (element) {
            const std::string name = vm.toString(d->name);
            out += "<" + name;
            // Attributes in for..in order (which is document order for parsed ones).
            auto names = vm.enumerate(d->attributes);
            for (size_t i = 0; i < names.size(); ++i)
                out += " " + names[i] + "=\"" +
                       escapeXml(vm.toString(vm.get(d->attributes, names[i]))) + "\"";
            if (d->children.empty()) {
                out += " />";
                return;
            }
            out += ">";
            close = "</" + name + ">";
        }
        stack.push_back(Open{node, 0, std::move(close)});
    };
    std::vector<Open> stack;
    openNode(root, stack);
    while (!stack.empty()) {
        Open& top = stack.back();
        XmlData* d = xmlData(top.node);
        if (top.next < d->children.size()) {
            Object* child = d->children[top.next++];
            openNode(child, stack);
            continue;
        }
        out += top.close;
        stack.pop_back();
    }
}

Value nodeToString(NativeCall& c) {
    std::string out;
    serialize(c.vm, c.thisObject(), out);
    return out;
}

Value xmlToString(NativeCall& c) {
    Vm& vm = c.vm;
    std::string out;
    Object* o = c.thisObject();
    if (!o) return Value();
    Value decl = vm.get(o, "xmlDecl");
    Value doctype = vm.get(o, "docTypeDecl");
    if (!decl.isUndefined()) out += vm.toString(decl);
    if (!doctype.isUndefined()) out += vm.toString(doctype);
    serialize(vm, o, out);
    return out;
}

Value appendChild(NativeCall& c) {
    Object* o = c.thisObject();
    Object* child = c.args[0].asObject();
    if (!self(c) || !xmlData(child) || isAncestorOrSelf(child, o)) return Value();
    if (xmlData(child)->parent == o) return Value(); // already ours: left where it is
    appendXmlChild(c.vm, o, child);
    return Value();
}

Value insertBefore(NativeCall& c) {
    Object* o = c.thisObject();
    XmlData* d = self(c);
    Object* child = c.args[0].asObject();
    Object* before = c.args[1].asObject();
    if (!d || !xmlData(child) || !xmlData(before) || child == before) return Value();
    if (isAncestorOrSelf(child, o)) return Value();
    if (xmlData(before)->parent != o || xmlData(child)->parent == o) return Value();
    detach(c.vm, child);
    auto it = std::find(d->children.begin(), d->children.end(), before);
    d->children.insert(it, child);
    xmlData(child)->parent = o;
    refreshChildArray(c.vm, o);
    return Value();
}

Value removeNode(NativeCall& c) {
    if (self(c)) detach(c.vm, c.thisObject());
    return Value();
}

Object* cloneOne(Vm& vm, Object* node) {
    XmlData* d = xmlData(node);
    Object* copy = newXmlNode(vm, d->type, d->type == 1 ? d->name : d->value);
    XmlData* cd = xmlData(copy);
    cd->name = d->name;
    cd->value = d->value;
    auto names = vm.enumerate(d->attributes);
    for (size_t i = names.size(); i-- > 0;) vm.put(cd->attributes, names[i], vm.get(d->attributes, names[i]));
    return copy;
}

// Copies level by level with a stack of its own, for trees of any depth.
Object* cloneDeep(Vm& vm, Object* node, bool deep) {
    Object* top = cloneOne(vm, node);
    if (!deep) return top;
    std::vector<std::pair<Object*, Object*>> work{{node, top}}; // original, its copy
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        // A snapshot: the copies are new nodes, the original's children stay as they were.
        const std::vector<Object*> children = xmlData(from)->children;
        for (Object* ch : children) {
            Object* copy = cloneOne(vm, ch);
            appendXmlChild(vm, to, copy);
            work.emplace_back(ch, copy);
        }
    }
    return top;
}

Value cloneNode(NativeCall& c) {
    if (!self(c)) return Value();
    return cloneDeep(c.vm, c.thisObject(), c.vm.toBool(c.args[0]));
}

Value hasChildNodes(NativeCall& c) {
    XmlData* d = self(c);
    return d && !d->children.empty();
}

// Namespace declarations are attributes starting "xmlns"; after "xmlns:" comes the
// prefix, anything else declares the default namespace. Lookups walk up the tree.
bool declaredPrefix(const std::string& attr, std::string& prefix) {
    if (attr.rfind("xmlns", 0) != 0) return false;
    prefix = attr.size() > 5 && attr[5] == ':' ? attr.substr(6) : std::string();
    return true;
}

Value namespaceForPrefix(Vm& vm, Object* node, const std::string& prefix) {
    for (Object* n = node; n; n = xmlData(n)->parent) {
        XmlData* d = xmlData(n);
        for (auto& name : vm.enumerate(d->attributes)) {
            std::string p;
            if (declaredPrefix(name, p) && p == prefix) return vm.get(d->attributes, name);
        }
    }
    return Value::null();
}

Value getNamespaceForPrefix(NativeCall& c) {
    if (!self(c)) return Value();
    return namespaceForPrefix(c.vm, c.thisObject(), c.vm.toString(c.args[0]));
}

Value getPrefixForNamespace(NativeCall& c) {
    if (!self(c)) return Value();
    std::string uri = c.vm.toString(c.args[0]);
    for (Object* n = c.thisObject(); n; n = xmlData(n)->parent) {
        XmlData* d = xmlData(n);
        for (auto& name : c.vm.enumerate(d->attributes)) {
            std::string p;
            if (declaredPrefix(name, p) && c.vm.toString(c.vm.get(d->attributes, name)) == uri) return p;
        }
    }
    return Value::null();
}

enum NodeProp {
    NodeType, NodeName, NodeValue, Attributes, ChildNodes, FirstChild, LastChild, ParentNode,
    NextSibling, PreviousSibling, LocalName, Prefix, NamespaceUri
};

Value sibling(XmlData* d, Object* o, int step) {
    if (!d->parent) return Value::null();
    auto& sib = xmlData(d->parent)->children;
    auto it = std::find(sib.begin(), sib.end(), o);
    if (it == sib.end()) return Value::null();
    long idx = (it - sib.begin()) + step;
    if (idx < 0 || idx >= static_cast<long>(sib.size())) return Value::null();
    return sib[static_cast<size_t>(idx)];
}

Value nodeGet(NativeCall& c) {
    XmlData* d = self(c);
    if (!d) return Value();
    Object* o = c.thisObject();
    Vm& vm = c.vm;
    switch (static_cast<Function*>(c.callee)->magic) {
    case NodeType:
        return static_cast<double>(d->type);
    case NodeName:
        return d->name;
    case NodeValue:
        return d->value;
    case Attributes:
        return d->attributes;
    case ChildNodes:
        if (!d->childArray) {
            d->childArray = vm.newArray();
            refreshChildArray(vm, o);
        }
        return d->childArray;
    case FirstChild:
        return d->children.empty() ? Value::null() : Value(d->children.front());
    case LastChild:
        return d->children.empty() ? Value::null() : Value(d->children.back());
    case ParentNode:
        return d->parent ? Value(d->parent) : Value::null();
    case NextSibling:
        return sibling(d, o, 1);
    case PreviousSibling:
        return sibling(d, o, -1);
    case LocalName:
    case Prefix: {
        if (!d->name.isString()) return Value::null();
        const std::string& n = d->name.asString();
        size_t colon = n.find(':');
        if (static_cast<Function*>(c.callee)->magic == LocalName)
            return colon == std::string::npos ? n : n.substr(colon + 1);
        return colon == std::string::npos ? std::string() : n.substr(0, colon);
    }
    case NamespaceUri: {
        if (!d->name.isString()) return Value::null();
        const std::string& n = d->name.asString();
        size_t colon = n.find(':');
        return namespaceForPrefix(vm, o, colon == std::string::npos ? "" : n.substr(0, colon));
    }
    }
    return Value();
}

Value nodeSet(NativeCall& c) {
    XmlData* d = self(c);
    if (!d) return Value();
    // Writing undefined leaves the name or value as it was.
    switch (static_cast<Function*>(c.callee)->magic) {
    case NodeName:
        if (!c.args[0].isUndefined()) d->name = c.args[0];
        break;
    case NodeValue:
        if (!c.args[0].isUndefined()) d->value = c.args[0];
        break;
    case Attributes:
        if (Object* a = c.args[0].asObject()) d->attributes = a;
        break;
    }
    return Value();
}

Value xmlNodeConstruct(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || !c.construct) return Value();
    int type = c.vm.toInteger(c.args[0]);
    XmlData& d = attachXmlData(c.vm, o, type == 3 ? 3 : 1);
    if (d.type == 1)
        d.name = c.args[1];
    else
        d.value = c.args[1];
    return Value();
}

void applyParse(Vm& vm, Object* doc, const Value& text) {
    bool ignoreWhite = vm.toBool(vm.get(doc, "ignoreWhite"));
    XmlParseResult r = parseXml(vm, doc, vm.toString(text), ignoreWhite);
    vm.put(doc, "status", static_cast<double>(r.status));
    if (r.hasXmlDecl) vm.put(doc, "xmlDecl", r.xmlDecl);
    if (r.hasDocType) vm.put(doc, "docTypeDecl", r.docTypeDecl);
    // idMap (SWF 8): elements by their id attribute.
    if (vm.version() >= 8) {
        Object* map = vm.get(doc, "idMap").asObject();
        if (!map) {
            map = vm.newObject();
            vm.put(doc, "idMap", map);
        }
        std::vector<Object*> work{doc};
        std::vector<Object*> order;
        while (!work.empty()) {
            Object* n = work.back();
            work.pop_back();
            order.push_back(n);
            auto& kids = xmlData(n)->children;
            for (size_t i = kids.size(); i-- > 0;) work.push_back(kids[i]);
        }
        for (Object* n : order) {
            XmlData* d = xmlData(n);
            if (d->type != 1) continue;
            if (Property* p = d->attributes->findOwn("id", true)) vm.put(map, vm.toString(p->value), n);
        }
    }
}

Value xmlConstruct(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || !c.construct) return Value();
    attachXmlData(c.vm, o, 1);
    if (!c.args.empty() && !c.args[0].isNullish()) applyParse(c.vm, o, c.args[0]);
    return Value();
}

Value parseXMLFn(NativeCall& c) {
    Object* o = c.thisObject();
    if (!xmlData(o)) return Value();
    applyParse(c.vm, o, c.args[0]);
    return Value();
}

Value createElement(NativeCall& c) { return newXmlNode(c.vm, 1, c.args[0]); }
Value createTextNode(NativeCall& c) { return newXmlNode(c.vm, 3, c.args[0]); }
Value noop(NativeCall&) { return Value(); }
Value falseFn(NativeCall&) { return false; }

} // namespace

void installXml(Vm& vm) {
    const uint32_t h = Attr::DontEnum;
    Object* np = vm.newObject();
    vm.xmlNodeProto = vm.defineClass(vm.global, "XMLNode", xmlNodeConstruct, np, h);
    vm.defineMethod(np, "appendChild", appendChild, 0, h);
    vm.defineMethod(np, "insertBefore", insertBefore, 0, h);
    vm.defineMethod(np, "removeNode", removeNode, 0, h);
    vm.defineMethod(np, "cloneNode", cloneNode, 0, h);
    vm.defineMethod(np, "hasChildNodes", hasChildNodes, 0, h);
    vm.defineMethod(np, "toString", nodeToString, 0, h);
    vm.defineMethod(np, "getNamespaceForPrefix", getNamespaceForPrefix, 0, h);
    vm.defineMethod(np, "getPrefixForNamespace", getPrefixForNamespace, 0, h);
    const struct {
        const char* name;
        int prop;
        bool settable;
    } props[] = {{"nodeType", NodeType, false},       {"nodeName", NodeName, true},
                 {"nodeValue", NodeValue, true},      {"attributes", Attributes, true},
                 {"childNodes", ChildNodes, false},   {"firstChild", FirstChild, false},
                 {"lastChild", LastChild, false},     {"parentNode", ParentNode, false},
                 {"nextSibling", NextSibling, false}, {"previousSibling", PreviousSibling, false},
                 {"localName", LocalName, false},     {"prefix", Prefix, false},
                 {"namespaceURI", NamespaceUri, false}};
    for (auto& p : props) {
        Property& prop = np->defineOwn(p.name, Value(), h);
        prop.getter = vm.newNative(nodeGet, p.prop);
        prop.setter = p.settable ? vm.newNative(nodeSet, p.prop) : vm.newNative(noop);
    }

    Object* xp = vm.make<Object>(np);
    vm.defineClass(vm.global, "XML", xmlConstruct, xp, h);
    vm.defineMethod(xp, "parseXML", parseXMLFn, 0, h);
    vm.defineMethod(xp, "createElement", createElement, 0, h);
    vm.defineMethod(xp, "createTextNode", createTextNode, 0, h);
    vm.defineMethod(xp, "toString", xmlToString, 0, h);
    vm.defineMethod(xp, "load", falseFn, 0, h);
    vm.defineMethod(xp, "send", falseFn, 0, h);
    vm.defineMethod(xp, "sendAndLoad", falseFn, 0, h);
    vm.defineMethod(xp, "addRequestHeader", noop, 0, h);
    xp->defineOwn("contentType", "application/x-www-form-urlencoded", h);
    xp->defineOwn("ignoreWhite", false, h);
}

} // namespace yx::avm1
