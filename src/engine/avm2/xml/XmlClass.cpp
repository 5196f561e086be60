// The XML class: constructor, settings and the methods of XML.prototype.
#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/builtins/NamespaceObjects.h"
#include "engine/avm2/xml/XmlMethods.h"
#include "engine/avm2/xml/XmlParser.h"

namespace yx::avm2 {

namespace e4x {

XmlObject* self(Vm& vm, const Value& v) {
    if (XmlObject* x = asXml(v)) return x;
    if (XmlListObject* l = asXmlList(v); l && l->items.size() == 1) return l->items[0];
    vm.throwTypeError(1034, {vm.describeForError(v), "XML"});
}

Value str(Vm& vm, const std::u16string& s) { return Value::string(vm.str(s)); }

XmlName nameArg(Vm& vm, std::span<const Value> args, size_t i, bool attribute) {
    Value v = arg(args, i);
    if (i >= args.size()) v = Value::string(vm.str("*"));
    return nameFromValue(vm, v, attribute);
}

// SWF 9 movies have strings given to the child methods read as markup; what does not parse
// goes in as text, as it does for later movies.
Value markupForSwf9(Vm& vm, const Value& v) {
    if (vm.swfVersion > 9 || isXmlValue(v)) return v;
    try {
        return Value::object(toXml(vm, v));
    } catch (AsThrow&) {
        return v;
    }
}

// Values other than XML become text nodes: a string is not read as markup (but see above).
Value childValue(Vm& vm, const Value& v0) {
    Value v = markupForSwf9(vm, v0);
    if (isXmlValue(v)) return v;
    XmlObject* t = newNode(vm, XmlKind::Text);
    t->value = vm.toString(v);
    return Value::object(t);
}

void need(Vm& vm, std::span<const Value> args, size_t n, const char* method) {
    if (args.size() < n)
        vm.throwArgumentError(1063, {std::string("XML/") + method + "()", std::to_string(n), std::to_string(args.size())});
}

Value listOf(Vm& vm, XmlObject* target, const std::vector<XmlObject*>& items) {
    XmlListObject* l = newList(vm, target);
    l->items = items;
    return Value::object(l);
}

// Appending goes through the list of children: past its end, a value that is not XML makes
// an element named like the last child when that is an element, else a text node.
Value xmlAppendChild(Vm& vm, XmlObject* x, const Value& v) {
    if (x->kind != XmlKind::Element) return Value::object(x);
    Value c = v;
    // Text and attributes are appended as their string value (a new text node).
    if (XmlObject* vx = asXml(v); vx && (vx->kind == XmlKind::Text || vx->kind == XmlKind::Attribute))
        c = Value::string(vx->value);
    c = markupForSwf9(vm, c);
    if (!isXmlValue(c)) {
        XmlObject* last = x->children.empty() ? nullptr : x->children.back();
        if (last && last->kind == XmlKind::Element) {
            XmlObject* e = newNode(vm, XmlKind::Element);
            e->local = last->local;
            e->uri = last->uri;
            e->prefix = last->prefix;
            XmlObject* t = newNode(vm, XmlKind::Text);
            t->value = vm.toString(c);
            if (!t->value->text.empty()) {
                t->parent = e;
                e->children.push_back(t);
            }
            c = Value::object(e);
        } else {
            c = childValue(vm, c);
        }
    }
    xmlInsert(vm, x, uint32_t(x->children.size()), c);
    return Value::object(x);
}

Value xmlChild(Vm& vm, XmlObject* x, const Value& name) {
    XmlName n = nameFromValue(vm, name);
    if (n.isIndex) {
        XmlListObject* l = newList(vm, x);
        if (n.index < x->children.size()) l->items.push_back(x->children[n.index]);
        return Value::object(l);
    }
    return get(vm, x, n);
}

Value kindList(Vm& vm, XmlObject* x, XmlKind kind, const XmlName* name) {
    XmlListObject* l = newList(vm, x);
    if (name && name->attribute) return Value::object(l);
    for (XmlObject* c : x->children)
        if (c->kind == kind && (!name || !name->local || c->local->text == name->local->text)) l->items.push_back(c);
    return Value::object(l);
}

Value xmlNamespace(Vm& vm, XmlObject* x, std::span<const Value> args) {
    std::vector<XmlNs> scope = inScopeNamespaces(vm, x);
    if (!args.empty()) {
        std::u16string p = vm.toU16(args[0]);
        for (const XmlNs& ns : scope)
            if (ns.prefix && ns.prefix->text == p) return namespaceValue(vm, ns);
        return Value();
    }
    if (x->kind == XmlKind::Text || x->kind == XmlKind::Comment || x->kind == XmlKind::Instruction)
        return Value::null();
    XmlObject* holder = x->kind == XmlKind::Attribute && x->parent ? x->parent : x;
    std::vector<XmlNs> hs = inScopeNamespaces(vm, holder);
    for (const XmlNs& ns : hs)
        if (ns.uri->text == x->uri->text && x->prefix && ns.prefix && ns.prefix->text == x->prefix->text)
            return namespaceValue(vm, ns);
    for (const XmlNs& ns : hs)
        if (ns.uri->text == x->uri->text && !(x->kind == XmlKind::Attribute && ns.prefix && ns.prefix->text.empty()))
            return namespaceValue(vm, ns);
    XmlNs ns{x->uri->text.empty() ? vm.emptyString() : x->prefix, x->uri};
    return namespaceValue(vm, ns);
}

Value xmlInScopeNamespaces(Vm& vm, XmlObject* x) {
    std::vector<Value> out;
    for (const XmlNs& ns : inScopeNamespaces(vm, x)) out.push_back(namespaceValue(vm, ns));
    // With nothing declared, the list shows the empty namespace every element starts in.
    if (out.empty()) out.push_back(namespaceValue(vm, {vm.emptyString(), vm.emptyString()}));
    return Value::object(vm.newArray(std::move(out)));
}

void setNameParts(Vm& vm, XmlObject* x, const Value& name) {
    if (x->kind == XmlKind::Text || x->kind == XmlKind::Comment) return;
    if (QNameObject* q = asQName(name)) {
        if (!q->local || !xml::isNCName(q->local->text)) vm.throwTypeError(1117, {vm.toUtf8(name)});
        x->local = q->local;
        x->uri = vm.str(q->ns ? q->ns->uri : u"");
        x->prefix = q->prefix;
    } else {
        // An undefined name is the empty name, as new QName(undefined) has.
        String* s = name.isUndefined() ? vm.emptyString() : vm.toString(name);
        if (!xml::isNCName(s->text)) vm.throwTypeError(1117, {toUtf8(s->text)});
        x->local = s;
        if (x->kind == XmlKind::Instruction) x->uri = vm.emptyString();
        else x->uri = x->kind == XmlKind::Attribute ? vm.emptyString() : defaultNamespaceUri(vm);
        x->prefix = nullptr;
    }
    if (x->kind == XmlKind::Instruction) return;
    XmlObject* holder = x->kind == XmlKind::Attribute ? x->parent : x;
    if (!holder) return;
    // Keep a prefix that is bound to the new URI; otherwise find or declare one.
    for (const XmlNs& ns : inScopeNamespaces(vm, holder))
        if (ns.uri->text == x->uri->text && (!x->prefix || (ns.prefix && ns.prefix->text == x->prefix->text))) {
            x->prefix = ns.prefix;
            return;
        }
    if (x->prefix) addInScopeNamespace(vm, holder, {x->prefix, x->uri});
    else if (x->kind == XmlKind::Element && !x->uri->text.empty()) {
        x->prefix = nullptr;
    }
}

Value xmlReplaceMethod(Vm& vm, XmlObject* x, const Value& p, const Value& value) {
    if (x->kind != XmlKind::Element) return Value::object(x);
    Value c = value;
    if (XmlObject* vx = asXml(value)) c = Value::object(deepCopy(vm, vx));
    else if (!asXmlList(value)) c = markupForSwf9(vm, Value::string(vm.toString(value)));
    XmlName n = nameFromValue(vm, p);
    if (n.isIndex) {
        if (n.index < x->children.size()) xmlReplace(vm, x, n.index, c);
        else xmlReplace(vm, x, uint32_t(x->children.size()), c);
        return Value::object(x);
    }
    long i = -1;
    for (long k = long(x->children.size()) - 1; k >= 0; --k)
        if (matches(n, x->children[size_t(k)])) {
            if (i >= 0) deleteChildAt(x, size_t(i));
            i = k;
        }
    if (i >= 0) xmlReplace(vm, x, uint32_t(i), c);
    return Value::object(x);
}

Value insertChild(Vm& vm, XmlObject* x, const Value& ref, const Value& child, bool after) {
    if (x->kind != XmlKind::Element) return Value();
    Value c = childValue(vm, child);
    if (ref.isNullish()) {
        xmlInsert(vm, x, after ? 0 : uint32_t(x->children.size()), c);
        return Value::object(x);
    }
    XmlObject* r = asXml(ref);
    if (XmlListObject* rl = asXmlList(ref); rl && rl->items.size() == 1) r = rl->items[0];
    if (!r) return Value();
    for (size_t i = 0; i < x->children.size(); ++i)
        if (x->children[i] == r) {
            xmlInsert(vm, x, uint32_t(after ? i + 1 : i), c);
            return Value::object(x);
        }
    return Value();
}

Value namespaceDeclarations(Vm& vm, XmlObject* x) {
    std::vector<Value> out;
    if (x->kind == XmlKind::Element) {
        std::vector<XmlNs> outer = x->parent ? inScopeNamespaces(vm, x->parent) : std::vector<XmlNs>{};
        for (const XmlNs& ns : x->namespaces) {
            bool same = false;
            for (const XmlNs& o : outer)
                if (o.prefix && ns.prefix && o.prefix->text == ns.prefix->text && o.uri->text == ns.uri->text) same = true;
            if (!same) out.push_back(namespaceValue(vm, ns));
        }
    }
    return Value::object(vm.newArray(std::move(out)));
}

void removeNamespace(Vm& vm, XmlObject* x, const XmlNs& ns) {
    if (x->kind != XmlKind::Element) return;
    TreeDepth depth(vm);
    if (x->uri->text == ns.uri->text && (!ns.prefix || !x->prefix || x->prefix->text == ns.prefix->text)) return;
    for (XmlObject* a : x->attributes)
        if (a->uri->text == ns.uri->text && (!ns.prefix || (a->prefix && a->prefix->text == ns.prefix->text))) return;
    std::erase_if(x->namespaces, [&](const XmlNs& d) {
        return d.uri->text == ns.uri->text && (!ns.prefix || (d.prefix && d.prefix->text == ns.prefix->text));
    });
    for (XmlObject* c : x->children) removeNamespace(vm, c, ns);
}

const char* kindName(XmlKind k) {
    switch (k) {
    case XmlKind::Element: return "element";
    case XmlKind::Attribute: return "attribute";
    case XmlKind::Text: return "text";
    case XmlKind::Comment: return "comment";
    case XmlKind::Instruction: return "processing-instruction";
    }
    return "text";
}

} // namespace e4x

using namespace e4x;

namespace {

#define XML_METHOD(fn) Value fn(Vm& vm, Value selfV, std::span<const Value> args)
#define X XmlObject* x = self(vm, selfV)

XML_METHOD(addNamespace) {
    need(vm, args, 1, "addNamespace");
    X;
    XmlNs ns;
    namespaceParts(vm, arg(args, 0), ns);
    if (x->kind == XmlKind::Element) {
        if (!ns.prefix) {
            // A namespace without a prefix is declared only when the element's own name uses it.
            if (x->uri->text == ns.uri->text) ns.prefix = x->prefix;
            if (!ns.prefix) return Value::object(x);
        }
        addInScopeNamespace(vm, x, ns);
    }
    return Value::object(x);
}
XML_METHOD(appendChild) { need(vm, args, 1, "appendChild"); X; return xmlAppendChild(vm, x, arg(args, 0)); }
XML_METHOD(attribute) { need(vm, args, 1, "attribute"); X; return get(vm, x, nameFromValue(vm, arg(args, 0), true)); }
XML_METHOD(attributes) { X; XmlName n; n.attribute = true; n.anyNs = true; return get(vm, x, n); }
XML_METHOD(child) { need(vm, args, 1, "child"); X; return xmlChild(vm, x, arg(args, 0)); }
XML_METHOD(childIndex) {
    X;
    if (!x->parent || x->kind == XmlKind::Attribute) return Value::integer(-1);
    for (size_t i = 0; i < x->parent->children.size(); ++i)
        if (x->parent->children[i] == x) return Value::integer(int32_t(i));
    return Value::integer(-1);
}
XML_METHOD(children) { X; XmlName n; n.anyNs = true; return get(vm, x, n); }
XML_METHOD(comments) { X; return kindList(vm, x, XmlKind::Comment, nullptr); }
XML_METHOD(contains) {
    need(vm, args, 1, "contains");
    X;
    XmlObject* v = asXml(arg(args, 0));
    return Value::boolean(v && equals(vm, x, v));
}
XML_METHOD(copy) { X; return Value::object(deepCopy(vm, x)); }
XML_METHOD(descendantsM) { X; return Value::object(descendants(vm, Value::object(x), nameArg(vm, args, 0, false))); }
XML_METHOD(elements) { X; return Value::object(elementChildren(vm, x, nameArg(vm, args, 0, false))); }
XML_METHOD(hasComplexContent) {
    X;
    if (x->kind != XmlKind::Element) return Value::boolean(false);
    for (XmlObject* c : x->children)
        if (c->kind == XmlKind::Element) return Value::boolean(true);
    return Value::boolean(false);
}
XML_METHOD(hasSimpleContentM) { X; return Value::boolean(hasSimpleContent(x)); }
XML_METHOD(hasOwnPropertyM) {
    if (!isXmlValue(selfV) && selfV.isObject())
        return Value::boolean(selfV.asObject()->dyn.find(vm.toU16(arg(args, 0))) != nullptr);
    X;
    if (has(vm, x, nameFromValue(vm, arg(args, 0)))) return Value::boolean(true);
    return Value::boolean(x->dyn.find(vm.toU16(arg(args, 0))) != nullptr);
}
XML_METHOD(inScopeNamespacesM) { X; return xmlInScopeNamespaces(vm, x); }
XML_METHOD(insertChildAfter) { need(vm, args, 2, "insertChildAfter"); X; return insertChild(vm, x, arg(args, 0), arg(args, 1), true); }
XML_METHOD(insertChildBefore) { need(vm, args, 2, "insertChildBefore"); X; return insertChild(vm, x, arg(args, 0), arg(args, 1), false); }
XML_METHOD(length) { return Value::integer(1); }
XML_METHOD(localName) {
    X;
    if (x->kind == XmlKind::Text || x->kind == XmlKind::Comment) return Value::null();
    return Value::string(x->local);
}
XML_METHOD(name) { X; return qnameOf(vm, x); }
XML_METHOD(namespaceM) { X; return xmlNamespace(vm, x, args); }
XML_METHOD(namespaceDeclarationsM) { X; return namespaceDeclarations(vm, x); }
XML_METHOD(nodeKind) { X; return vm.strValue(kindName(x->kind)); }
XML_METHOD(normalizeM) { X; normalize(vm, x); return Value::object(x); }
XML_METHOD(parent) { X; return x->parent ? Value::object(x->parent) : Value(); }
XML_METHOD(prependChild) { need(vm, args, 1, "prependChild"); X; xmlInsert(vm, x, 0, childValue(vm, arg(args, 0))); return Value::object(x); }
XML_METHOD(processingInstructions) {
    X;
    XmlName n = nameArg(vm, args, 0, false);
    return kindList(vm, x, XmlKind::Instruction, &n);
}
XML_METHOD(propertyIsEnumerable) { return Value::boolean(vm.toU16(arg(args, 0)) == u"0"); }
XML_METHOD(removeNamespaceM) {
    need(vm, args, 1, "removeNamespace");
    X;
    XmlNs ns;
    namespaceParts(vm, arg(args, 0), ns);
    if (asNs(arg(args, 0)) && asNs(arg(args, 0))->prefix.isUndefined()) ns.prefix = nullptr;
    removeNamespace(vm, x, ns);
    return Value::object(x);
}
XML_METHOD(replace) { need(vm, args, 2, "replace"); X; return xmlReplaceMethod(vm, x, arg(args, 0), arg(args, 1)); }
XML_METHOD(setChildren) {
    need(vm, args, 1, "setChildren");
    X;
    XmlName n;
    n.anyNs = true;
    xmlPut(vm, x, n, arg(args, 0));
    return Value::object(x);
}
XML_METHOD(setLocalName) {
    need(vm, args, 1, "setLocalName");
    X;
    if (x->kind == XmlKind::Text || x->kind == XmlKind::Comment) return Value();
    Value v = arg(args, 0);
    String* s = asQName(v) ? asQName(v)->local : v.isUndefined() ? vm.emptyString() : vm.toString(v);
    if (!s || !xml::isNCName(s->text)) vm.throwTypeError(1117, {vm.toUtf8(v)});
    x->local = s;
    return Value();
}
XML_METHOD(setName) { need(vm, args, 1, "setName"); X; setNameParts(vm, x, arg(args, 0)); return Value(); }
XML_METHOD(setNamespace) {
    need(vm, args, 1, "setNamespace");
    X;
    if (x->kind == XmlKind::Text || x->kind == XmlKind::Comment || x->kind == XmlKind::Instruction) return Value();
    XmlNs ns;
    namespaceParts(vm, arg(args, 0), ns);
    x->uri = ns.uri;
    x->prefix = ns.prefix;
    XmlObject* holder = x->kind == XmlKind::Attribute ? x->parent : x;
    if (holder && ns.prefix) addInScopeNamespace(vm, holder, ns);
    return Value();
}
XML_METHOD(text) { X; return kindList(vm, x, XmlKind::Text, nullptr); }
XML_METHOD(toJSON) { return vm.strValue("XML"); }
XML_METHOD(toStringM) {
    if (selfV.isObject() && selfV.asObject() == vm.classes.xml->prototype) return Value::string(vm.emptyString());
    X;
    return str(vm, nodeString(vm, x));
}
XML_METHOD(toXMLStringM) { X; return str(vm, toXmlString(vm, Value::object(x))); }
XML_METHOD(valueOf) { return selfV; }

// ---- the class ------------------------------------------------------------------------------

Object* allocXml(Vm& vm, ClassObject* cls) { return vm.heap.make<XmlObject>(cls->instanceTraits, cls->prototype); }

// A copy made by the constructor is read again as markup would be: what the settings ignore
// is left out.
void dropIgnored(Vm& vm, XmlObject* x) {
    TreeDepth depth(vm);
    std::erase_if(x->children, [&](XmlObject* c) {
        return (c->kind == XmlKind::Comment && vm.xmlSettings.ignoreComments) ||
               (c->kind == XmlKind::Instruction && vm.xmlSettings.ignoreProcessingInstructions);
    });
    for (XmlObject* c : x->children)
        if (c->kind == XmlKind::Element) dropIgnored(vm, c);
}

Value xmlCall(Vm& vm, Value, std::span<const Value> args) {
    Value v = arg(args, 0);
    if (v.isNullish()) v = Value::string(vm.emptyString());
    return Value::object(toXml(vm, v));
}

Value xmlConstruct(Vm& vm, Value, std::span<const Value> args) {
    Value v = arg(args, 0);
    if (v.isNullish()) v = Value::string(vm.emptyString());
    XmlObject* x = toXml(vm, v);
    if (isXmlValue(v)) {
        x = deepCopy(vm, x);
        dropIgnored(vm, x);
    }
    return Value::object(x);
}

#define SETTING(getter, setter, field)                                                     \
    Value getter(Vm& vm, Value, std::span<const Value>) { return Value::boolean(vm.xmlSettings.field); } \
    Value setter(Vm& vm, Value, std::span<const Value> a) {                                \
        vm.xmlSettings.field = vm.toBoolean(arg(a, 0));                                    \
        return Value();                                                                    \
    }
SETTING(getIgnoreComments, setIgnoreComments, ignoreComments)
SETTING(getIgnorePI, setIgnorePI, ignoreProcessingInstructions)
SETTING(getIgnoreWhitespace, setIgnoreWhitespace, ignoreWhitespace)
SETTING(getPrettyPrinting, setPrettyPrinting, prettyPrinting)
#undef SETTING

Value getPrettyIndent(Vm& vm, Value, std::span<const Value>) { return Value::integer(vm.xmlSettings.prettyIndent); }
Value setPrettyIndent(Vm& vm, Value, std::span<const Value> a) {
    vm.xmlSettings.prettyIndent = vm.toInt32(arg(a, 0));
    return Value();
}

Value settingsObject(Vm& vm, const Vm::XmlSettings& s) {
    Object* o = vm.newObject();
    vm.set(Value::object(o), "ignoreComments", Value::boolean(s.ignoreComments));
    vm.set(Value::object(o), "ignoreProcessingInstructions", Value::boolean(s.ignoreProcessingInstructions));
    vm.set(Value::object(o), "ignoreWhitespace", Value::boolean(s.ignoreWhitespace));
    vm.set(Value::object(o), "prettyIndent", Value::integer(s.prettyIndent));
    vm.set(Value::object(o), "prettyPrinting", Value::boolean(s.prettyPrinting));
    return Value::object(o);
}

Value settings(Vm& vm, Value, std::span<const Value>) { return settingsObject(vm, vm.xmlSettings); }
Value defaultSettings(Vm& vm, Value, std::span<const Value>) { return settingsObject(vm, Vm::XmlSettings{}); }
Value setSettings(Vm& vm, Value, std::span<const Value> args) {
    Value o = arg(args, 0);
    if (o.isNullish()) {
        vm.xmlSettings = Vm::XmlSettings{};
        return Value();
    }
    if (!o.isObject()) return Value();
    auto flag = [&](const char* n, bool& field) {
        Value v = vm.get(o, n);
        if (v.isBoolean()) field = v.asBool();
    };
    flag("ignoreComments", vm.xmlSettings.ignoreComments);
    flag("ignoreProcessingInstructions", vm.xmlSettings.ignoreProcessingInstructions);
    flag("ignoreWhitespace", vm.xmlSettings.ignoreWhitespace);
    flag("prettyPrinting", vm.xmlSettings.prettyPrinting);
    Value indent = vm.get(o, "prettyIndent");
    if (indent.isNumeric()) vm.xmlSettings.prettyIndent = vm.toInt32(indent);
    return Value();
}

Value isXMLName(Vm& vm, Value, std::span<const Value> args) { return Value::boolean(isXmlName(vm, arg(args, 0))); }

} // namespace

void installXmlClasses(Vm& vm) {
    ClassObject* c = vm.defineClass("", "XML", nullptr, nullptr, &allocXml);
    vm.classes.xml = c;
    c->call = &xmlCall;
    c->construct = &xmlConstruct;
    c->isFinal = true;
    struct M {
        const char* name;
        NativeFn fn;
        int length;
    };
    static const M methods[] = {
        {"addNamespace", &addNamespace, 1}, {"appendChild", &appendChild, 1}, {"attribute", &attribute, 1},
        {"attributes", &attributes, 0}, {"child", &child, 1}, {"childIndex", &childIndex, 0},
        {"children", &children, 0}, {"comments", &comments, 0}, {"contains", &contains, 1},
        {"copy", &copy, 0}, {"descendants", &descendantsM, 0}, {"elements", &elements, 0},
        {"hasComplexContent", &hasComplexContent, 0}, {"hasOwnProperty", &hasOwnPropertyM, 1},
        {"hasSimpleContent", &hasSimpleContentM, 0}, {"inScopeNamespaces", &inScopeNamespacesM, 0},
        {"insertChildAfter", &insertChildAfter, 2}, {"insertChildBefore", &insertChildBefore, 2},
        {"length", &length, 0}, {"localName", &localName, 0}, {"name", &name, 0},
        {"namespace", &namespaceM, 0}, {"namespaceDeclarations", &namespaceDeclarationsM, 0},
        {"nodeKind", &nodeKind, 0}, {"normalize", &normalizeM, 0}, {"parent", &parent, 0},
        {"prependChild", &prependChild, 1}, {"processingInstructions", &processingInstructions, 0},
        {"propertyIsEnumerable", &propertyIsEnumerable, 1}, {"removeNamespace", &removeNamespaceM, 1},
        {"replace", &replace, 2}, {"setChildren", &setChildren, 1}, {"setLocalName", &setLocalName, 1},
        {"setName", &setName, 1}, {"setNamespace", &setNamespace, 1}, {"text", &text, 0},
        {"toJSON", &toJSON, 1}, {"toString", &toStringM, 0}, {"toXMLString", &toXMLStringM, 0},
        {"valueOf", &valueOf, 0},
    };
    for (const M& m : methods) vm.prototypeMethod(c, m.name, m.fn, m.length);
    vm.staticAccessor(c, "ignoreComments", &getIgnoreComments, &setIgnoreComments);
    vm.staticAccessor(c, "ignoreProcessingInstructions", &getIgnorePI, &setIgnorePI);
    vm.staticAccessor(c, "ignoreWhitespace", &getIgnoreWhitespace, &setIgnoreWhitespace);
    vm.staticAccessor(c, "prettyPrinting", &getPrettyPrinting, &setPrettyPrinting);
    vm.staticAccessor(c, "prettyIndent", &getPrettyIndent, &setPrettyIndent);
    vm.staticMethod(c, "settings", &settings, 0);
    vm.staticMethod(c, "setSettings", &setSettings, 1);
    vm.staticMethod(c, "defaultSettings", &defaultSettings, 0);
    vm.staticConst(c, "length", Value::integer(1));
    vm.defineGlobalFunction("", "isXMLName", &isXMLName, 1);
    installXmlListClass(vm);
}

} // namespace yx::avm2
