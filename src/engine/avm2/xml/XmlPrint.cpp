// ToXMLString: markup for XML and XMLList values, with the namespace declarations each
// element needs and, when XML.prettyPrinting is on, one child per line indented.
#include <algorithm>

#include "engine/avm2/xml/XmlObject.h"
#include "engine/avm2/xml/XmlParser.h"

namespace yx::avm2::e4x {

namespace {

void escapeElement(std::u16string& out, std::u16string_view s) {
    for (char16_t c : s) {
        switch (c) {
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'&': out += u"&amp;"; break;
        default: out += c;
        }
    }
}

void escapeAttribute(std::u16string& out, std::u16string_view s) {
    for (char16_t c : s) {
        switch (c) {
        case u'"': out += u"&quot;"; break;
        case u'<': out += u"&lt;"; break;
        case u'&': out += u"&amp;"; break;
        case u'\n': out += u"&#xA;"; break;
        case u'\r': out += u"&#xD;"; break;
        case u'\t': out += u"&#x9;"; break;
        default: out += c;
        }
    }
}

std::u16string_view trimmed(std::u16string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && xml::isXmlSpace(s[a])) ++a;
    while (b > a && xml::isXmlSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// Prefix bindings in force; later entries shadow earlier ones.
using Scope = std::vector<XmlNs>;

const String* boundUri(const Scope& scope, std::u16string_view prefix) {
    for (size_t i = scope.size(); i-- > 0;)
        if (scope[i].prefix && scope[i].prefix->text == prefix) return scope[i].uri;
    return nullptr;
}

bool isBoundTo(const Scope& scope, std::u16string_view prefix, std::u16string_view uri) {
    const String* u = boundUri(scope, prefix);
    if (!u) return prefix.empty() && uri.empty();
    return u->text == uri;
}

// A prefix bound to `uri`, preferring `want`.
String* findPrefix(Vm& vm, const Scope& scope, const String* uri, const String* want) {
    if (want && isBoundTo(scope, want->text, uri->text))
        return const_cast<String*>(want);
    for (size_t i = scope.size(); i-- > 0;) {
        const XmlNs& ns = scope[i];
        if (!ns.prefix || ns.uri->text != uri->text) continue;
        if (isBoundTo(scope, ns.prefix->text, uri->text)) return ns.prefix;
    }
    if (uri->text.empty() && isBoundTo(scope, u"", u"")) return vm.emptyString();
    return nullptr;
}

class Printer {
public:
    // A negative indent turns pretty printing off; a huge one is held to a size that cannot
    // make the text of a deep tree run out of memory.
    Printer(Vm& v)
        : vm(v), pretty(v.xmlSettings.prettyPrinting && v.xmlSettings.prettyIndent >= 0),
          step(std::clamp(v.xmlSettings.prettyIndent, 0, 64)) {}
    std::u16string out;

    bool root = true; // the first element printed declares every namespace in scope there

    void node(XmlObject* x, Scope& scope, int level) {
        TreeDepth depth(vm);
        if (pretty) out.append(size_t(level), u' ');
        switch (x->kind) {
        case XmlKind::Text:
            if (x->cdata) {
                out += u"<![CDATA[";
                out += x->value->text;
                out += u"]]>";
            } else {
                escapeElement(out, pretty ? trimmed(x->value->text) : std::u16string_view(x->value->text));
            }
            return;
        case XmlKind::Attribute: escapeAttribute(out, x->value->text); return;
        case XmlKind::Comment:
            out += u"<!--";
            out += x->value->text;
            out += u"-->";
            return;
        case XmlKind::Instruction:
            out += u"<?";
            out += x->local->text;
            if (!x->value->text.empty()) {
                out += u' ';
                out += x->value->text;
            }
            out += u"?>";
            return;
        case XmlKind::Element: element(x, scope, level); return;
        }
    }

private:
    Vm& vm;
    bool pretty;
    int step;
    int generated = 0;

    // The prefix the name was written with when it is free, else the empty prefix when it is
    // free (Flash Player uses it for attributes too), else a made-up one.
    String* newPrefix(const Scope& scope, const String* want) {
        if (want && !boundUri(scope, want->text)) return const_cast<String*>(want);
        if (!boundUri(scope, u"")) return vm.emptyString();
        for (;;) {
            std::u16string p = u"aaa";
            int n = generated++;
            p[2] = char16_t(u'a' + n % 26);
            p[1] = char16_t(u'a' + (n / 26) % 26);
            p[0] = char16_t(u'a' + (n / 676) % 26);
            if (!boundUri(scope, p)) return vm.str(p);
        }
    }

    void element(XmlObject* x, Scope& scope, int level) {
        const size_t mark = scope.size();
        std::vector<XmlNs> decls;
        std::vector<XmlNs> own = root ? inScopeNamespaces(vm, x) : x->namespaces;
        root = false;
        for (const XmlNs& ns : own) {
            if (!ns.prefix || isBoundTo(scope, ns.prefix->text, ns.uri->text)) continue;
            decls.push_back(ns);
            scope.push_back(ns);
        }
        String* prefix = findPrefix(vm, scope, x->uri, x->prefix);
        if (!prefix) {
            // An element may take the default namespace when nothing here binds it.
            if (x->uri->text.empty()) {
                // Flash Player does not undeclare a default namespace for an element in none.
                prefix = vm.emptyString();
            } else {
                prefix = newPrefix(scope, x->prefix);
            }
            if (!x->uri->text.empty()) {
                decls.push_back({prefix, x->uri});
                scope.push_back(decls.back());
            }
        }
        std::vector<String*> attrPrefixes;
        for (XmlObject* a : x->attributes) {
            String* p = a->uri->text.empty() ? vm.emptyString() : findPrefix(vm, scope, a->uri, a->prefix);
            if (!p) {
                p = newPrefix(scope, a->prefix);
                decls.push_back({p, a->uri});
                scope.push_back(decls.back());
            }
            attrPrefixes.push_back(p);
        }
        out += u'<';
        const size_t nameStart = out.size();
        if (!prefix->text.empty()) {
            out += prefix->text;
            out += u':';
        }
        out += x->local->text;
        std::u16string closeName = out.substr(nameStart);
        for (size_t i = 0; i < x->attributes.size(); ++i) {
            out += u' ';
            if (!attrPrefixes[i]->text.empty()) {
                out += attrPrefixes[i]->text;
                out += u':';
            }
            out += x->attributes[i]->local->text;
            out += u"=\"";
            escapeAttribute(out, x->attributes[i]->value->text);
            out += u'"';
        }
        for (const XmlNs& ns : decls) {
            out += ns.prefix->text.empty() ? u" xmlns" : u" xmlns:";
            out += ns.prefix->text;
            out += u"=\"";
            escapeAttribute(out, ns.uri->text);
            out += u'"';
        }
        std::vector<XmlObject*> kids;
        for (XmlObject* c : x->children) kids.push_back(c);
        bool indentChildren = kids.size() > 1 || (kids.size() == 1 && kids[0]->kind != XmlKind::Text);
        if (pretty && indentChildren) {
            // Blank text between elements would only print as empty lines.
            std::erase_if(kids, [](XmlObject* c) {
                return c->kind == XmlKind::Text && !c->cdata && trimmed(c->value->text).empty();
            });
        }
        if (kids.empty()) {
            out += u"/>";
            scope.resize(mark);
            return;
        }
        out += u'>';
        int next = pretty && indentChildren ? level + step : 0;
        for (XmlObject* c : kids) {
            if (pretty && indentChildren) out += u'\n';
            node(c, scope, next);
        }
        if (pretty && indentChildren) {
            out += u'\n';
            out.append(size_t(level), u' ');
        }
        out += u"</";
        out += closeName;
        out += u'>';
        scope.resize(mark);
    }
};

} // namespace

std::u16string toXmlString(Vm& vm, const Value& v) {
    Printer p(vm);
    if (XmlObject* x = asXml(v)) {
        Scope s;
        p.node(x, s, 0);
        return std::move(p.out);
    }
    if (XmlListObject* l = asXmlList(v)) {
        for (size_t i = 0; i < l->items.size(); ++i) {
            // Flash Player puts list items on lines of their own even without pretty printing.
            if (i) p.out += u'\n';
            Scope s;
            p.node(l->items[i], s, 0);
        }
        return std::move(p.out);
    }
    std::u16string out;
    escapeElement(out, vm.toU16(v));
    return out;
}

} // namespace yx::avm2::e4x
