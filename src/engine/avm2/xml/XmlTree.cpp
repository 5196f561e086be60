// E4X's internal operations on XML trees and lists: reading, assigning and deleting by name,
// replacing and inserting children, copying, and building trees from markup.
#include "engine/avm2/xml/XmlObject.h"
#include "engine/avm2/xml/XmlParser.h"

#include <unordered_map>
#include <unordered_set>

namespace yx::avm2 {

void XmlObject::trace(Heap& heap) {
    Object::trace(heap);
    heap.mark(parent);
    heap.mark(uri);
    heap.mark(prefix);
    heap.mark(local);
    heap.mark(value);
    for (XmlObject* c : children) heap.mark(c);
    for (XmlObject* a : attributes) heap.mark(a);
    for (const XmlNs& ns : namespaces) {
        heap.mark(ns.prefix);
        heap.mark(ns.uri);
    }
}

void XmlListObject::trace(Heap& heap) {
    Object::trace(heap);
    for (XmlObject* x : items) heap.mark(x);
    heap.mark(target);
    heap.mark(targetName.local);
    heap.mark(targetName.prefix);
    for (String* u : targetName.uris) heap.mark(u);
}

namespace e4x {

XmlObject* newNode(Vm& vm, XmlKind kind) {
    auto* x = static_cast<XmlObject*>(vm.allocInstance(vm.classes.xml));
    x->kind = kind;
    if (kind == XmlKind::Element || kind == XmlKind::Attribute) x->uri = vm.emptyString();
    if (kind != XmlKind::Element) x->value = vm.emptyString();
    return x;
}

XmlListObject* newList(Vm& vm, Object* target, const XmlName* targetName) {
    auto* l = static_cast<XmlListObject*>(vm.allocInstance(vm.classes.xmlList));
    l->target = target;
    if (targetName) {
        l->hasTargetName = true;
        l->targetName = *targetName;
    }
    return l;
}

void append(XmlListObject* list, const Value& v) {
    if (XmlObject* x = asXml(v)) list->items.push_back(x);
    else if (XmlListObject* l = asXmlList(v)) list->items.insert(list->items.end(), l->items.begin(), l->items.end());
}

bool hasSimpleContent(const XmlObject* x) {
    if (x->kind == XmlKind::Comment || x->kind == XmlKind::Instruction) return false;
    for (const XmlObject* c : x->children)
        if (c->kind == XmlKind::Element) return false;
    return true;
}

bool listHasSimpleContent(const XmlListObject* l) {
    if (l->items.size() == 1) return hasSimpleContent(l->items[0]);
    for (const XmlObject* x : l->items)
        if (x->kind == XmlKind::Element) return false;
    return true;
}

std::u16string nodeString(Vm& vm, XmlObject* x) {
    if (x->kind == XmlKind::Attribute || x->kind == XmlKind::Text) return x->value->text;
    if (!hasSimpleContent(x)) return toXmlString(vm, Value::object(x));
    std::u16string s;
    for (XmlObject* c : x->children)
        if (c->kind == XmlKind::Text) s += c->value->text;
    return s;
}

std::u16string toStringValue(Vm& vm, const Value& v) {
    if (XmlObject* x = asXml(v)) return nodeString(vm, x);
    if (XmlListObject* l = asXmlList(v)) {
        if (!listHasSimpleContent(l)) return toXmlString(vm, v);
        std::u16string s;
        for (XmlObject* x : l->items)
            if (x->kind != XmlKind::Comment && x->kind != XmlKind::Instruction) s += nodeString(vm, x);
        return s;
    }
    return vm.toU16(v);
}

XmlObject* deepCopy(Vm& vm, XmlObject* x, XmlObject* parent) {
    TreeDepth depth(vm);
    XmlObject* y = newNode(vm, x->kind);
    y->cdata = x->cdata;
    y->uri = x->uri;
    y->prefix = x->prefix;
    y->local = x->local;
    y->value = x->value;
    y->parent = parent;
    y->namespaces = x->namespaces;
    for (XmlObject* a : x->attributes) y->attributes.push_back(deepCopy(vm, a, y));
    for (XmlObject* c : x->children) y->children.push_back(deepCopy(vm, c, y));
    return y;
}

// ---- building from markup -------------------------------------------------------------------

namespace {

// Flash Player checks where the colon stands (one, between two non-empty parts), not which
// characters the parts use.
bool splitName(const std::u16string& q, std::u16string& prefix, std::u16string& local) {
    size_t c = q.find(u':');
    if (c == std::u16string::npos) {
        prefix.clear();
        local = q;
        return !local.empty();
    }
    prefix = q.substr(0, c);
    local = q.substr(c + 1);
    return !prefix.empty() && !local.empty() && local.find(u':') == std::u16string::npos;
}

// Prefix bindings while building in document order: a stack of URIs per prefix, and the
// prefixes each open element declared, popped when the walk leaves it. Lookups stay O(1)
// however deep the document or however many declarations it nests.
class PrefixScope {
public:
    void bind(const std::u16string& prefix, const std::u16string& uri) { bound_[prefix].push_back(uri); }
    const std::u16string* resolve(const std::u16string& prefix) const {
        auto it = bound_.find(prefix);
        return it == bound_.end() || it->second.empty() ? nullptr : &it->second.back();
    }
    // Closes the open elements that are not `parent` or its ancestors.
    void leaveUntil(int32_t parent) {
        while (!open_.empty() && open_.back().first != parent) {
            for (const std::u16string& p : open_.back().second) bound_[p].pop_back();
            open_.pop_back();
        }
    }
    void enter(int32_t element, std::vector<std::u16string> declared) { open_.emplace_back(element, std::move(declared)); }

private:
    std::unordered_map<std::u16string, std::vector<std::u16string>> bound_;
    std::vector<std::pair<int32_t, std::vector<std::u16string>>> open_;
};

void throwParse(Vm& vm, int code, const std::u16string& a, const std::u16string& b) {
    vm.throwTypeError(code, {toUtf8(a), toUtf8(b)});
}

} // namespace

void parseInto(Vm& vm, const std::u16string& text, XmlObject* parent, std::vector<XmlObject*>& out) {
    xml::ParseOptions opt;
    opt.ignoreComments = vm.xmlSettings.ignoreComments;
    opt.ignoreInstructions = vm.xmlSettings.ignoreProcessingInstructions;
    opt.ignoreWhitespace = vm.xmlSettings.ignoreWhitespace;
    xml::ParseResult r = xml::parse(text, opt);
    if (r.error) throwParse(vm, r.error, r.arg1, r.arg2);

    // What the markup starts in: the xml prefix, the default xml namespace, and the
    // namespaces in scope at `parent` (nearest last, so they win).
    PrefixScope scope;
    scope.bind(u"xml", u"http://www.w3.org/XML/1998/namespace");
    scope.bind(u"", defaultNamespaceUri(vm)->text);
    if (parent) {
        std::vector<XmlNs> outer = inScopeNamespaces(vm, parent);
        for (size_t k = outer.size(); k-- > 0;)
            if (outer[k].prefix) scope.bind(outer[k].prefix->text, outer[k].uri->text);
    }

    std::vector<XmlObject*> made(r.nodes.size(), nullptr);
    for (size_t i = 0; i < r.nodes.size(); ++i) {
        const xml::ParsedNode& p = r.nodes[i];
        XmlObject* up = p.parent >= 0 ? made[size_t(p.parent)] : nullptr;
        scope.leaveUntil(p.parent);
        XmlObject* x = nullptr;
        switch (p.kind) {
        case xml::NodeKind::Text:
        case xml::NodeKind::CData:
            x = newNode(vm, XmlKind::Text);
            x->value = vm.str(p.value);
            x->cdata = p.kind == xml::NodeKind::CData;
            break;
        case xml::NodeKind::Comment:
            x = newNode(vm, XmlKind::Comment);
            x->value = vm.str(p.value);
            break;
        case xml::NodeKind::Instruction:
            x = newNode(vm, XmlKind::Instruction);
            x->local = vm.str(p.name);
            x->uri = vm.emptyString();
            x->value = vm.str(p.value);
            break;
        case xml::NodeKind::Element: {
            x = newNode(vm, XmlKind::Element);
            std::vector<std::u16string> declared;
            for (const xml::ParsedAttr& a : p.attrs) {
                if (a.name == u"xmlns" || a.name.compare(0, 6, u"xmlns:") == 0) {
                    std::u16string prefix = a.name.size() > 6 ? a.name.substr(6) : u"";
                    scope.bind(prefix, a.value);
                    declared.push_back(prefix);
                    x->namespaces.push_back({vm.str(prefix), vm.str(a.value)});
                }
            }
            scope.enter(int32_t(i), std::move(declared));
            std::u16string prefix, local;
            if (!splitName(p.name, prefix, local)) throwParse(vm, 1084, p.name, {});
            const std::u16string* uri = scope.resolve(prefix);
            if (!uri) throwParse(vm, 1083, prefix, p.name);
            std::unordered_set<std::u16string> expanded;
            x->prefix = vm.str(prefix);
            x->local = vm.str(local);
            x->uri = vm.str(*uri);
            for (const xml::ParsedAttr& a : p.attrs) {
                if (a.name == u"xmlns" || a.name.compare(0, 6, u"xmlns:") == 0) continue;
                if (!splitName(a.name, prefix, local)) throwParse(vm, 1084, a.name, {});
                const std::u16string* auri = prefix.empty() ? nullptr : scope.resolve(prefix);
                if (!prefix.empty() && !auri) throwParse(vm, 1083, prefix, a.name);
                XmlObject* attr = newNode(vm, XmlKind::Attribute);
                attr->parent = x;
                attr->prefix = vm.str(prefix);
                attr->local = vm.str(local);
                attr->uri = auri ? vm.str(*auri) : vm.emptyString();
                attr->value = vm.str(a.value);
                // Same local name and URI under different prefixes is still one attribute.
                if (!expanded.insert(attr->uri->text + u'}' + local).second) throwParse(vm, 1104, a.name, p.name);
                x->attributes.push_back(attr);
            }
            break;
        }
        }
        made[i] = x;
        if (up) {
            x->parent = up;
            up->children.push_back(x);
        } else {
            x->parent = parent;
            out.push_back(x);
        }
    }
}

XmlObject* toXml(Vm& vm, const Value& v) {
    if (XmlObject* x = asXml(v)) return x;
    if (XmlListObject* l = asXmlList(v)) {
        if (l->items.size() == 1) return l->items[0];
        vm.throwTypeError(1088);
    }
    if (v.isNullish()) vm.throwTypeError(1088);
    std::vector<XmlObject*> nodes;
    parseInto(vm, vm.toU16(v), nullptr, nodes);
    // One element among the top-level nodes is the value, whatever text, comments or
    // instructions surround it; without one, blank text does not count.
    XmlObject* root = nullptr;
    for (XmlObject* n : nodes) {
        if (n->kind != XmlKind::Element) continue;
        if (root) vm.throwTypeError(1088);
        root = n;
    }
    if (root) {
        root->parent = nullptr;
        return root;
    }
    std::erase_if(nodes, [](XmlObject* n) {
        if (n->kind != XmlKind::Text) return false;
        for (char16_t c : n->value->text)
            if (!xml::isXmlSpace(c)) return false;
        return true;
    });
    if (nodes.empty()) return newNode(vm, XmlKind::Text);
    if (nodes.size() > 1) vm.throwTypeError(1088);
    root = nodes[0];
    return root;
}

XmlListObject* toXmlList(Vm& vm, const Value& v) {
    if (XmlListObject* l = asXmlList(v)) return l;
    if (XmlObject* x = asXml(v)) {
        XmlListObject* l = newList(vm, x->parent);
        if (x->kind != XmlKind::Text && x->kind != XmlKind::Comment) {
            l->hasTargetName = true;
            l->targetName.attribute = x->kind == XmlKind::Attribute;
            l->targetName.local = x->local;
            l->targetName.uris.push_back(x->uri);
        }
        l->items.push_back(x);
        return l;
    }
    XmlListObject* l = newList(vm);
    if (v.isNullish()) return l;
    parseInto(vm, vm.toU16(v), nullptr, l->items);
    return l;
}

// ---- reading ------------------------------------------------------------------------------------

Value get(Vm& vm, Object* o, const XmlName& n) {
    if (auto* x = dynamic_cast<XmlObject*>(o)) {
        if (n.isIndex) return n.index == 0 ? Value::object(x) : Value();
        XmlListObject* l = newList(vm, x, &n);
        for (XmlObject* c : n.attribute ? x->attributes : x->children)
            if (matches(n, c)) l->items.push_back(c);
        return Value::object(l);
    }
    auto* list = static_cast<XmlListObject*>(o);
    if (n.isIndex) return n.index < list->items.size() ? Value::object(list->items[n.index]) : Value();
    XmlListObject* l = newList(vm, list, &n);
    for (XmlObject* x : list->items)
        if (x->kind == XmlKind::Element)
            for (XmlObject* c : n.attribute ? x->attributes : x->children)
                if (matches(n, c)) l->items.push_back(c);
    return Value::object(l);
}

bool has(Vm& vm, Object* o, const XmlName& n) {
    if (auto* x = dynamic_cast<XmlObject*>(o)) {
        if (n.isIndex) return n.index == 0;
        for (XmlObject* c : n.attribute ? x->attributes : x->children)
            if (matches(n, c)) return true;
        return false;
    }
    auto* list = static_cast<XmlListObject*>(o);
    if (n.isIndex) return n.index < list->items.size();
    for (XmlObject* x : list->items)
        if (x->kind == XmlKind::Element && has(vm, x, n)) return true;
    return false;
}

XmlListObject* descendants(Vm& vm, const Value& v, const XmlName& n) {
    XmlListObject* out = newList(vm);
    std::vector<XmlObject*> roots;
    if (XmlObject* x = asXml(v)) roots.push_back(x);
    else if (XmlListObject* l = asXmlList(v)) roots = l->items;
    // Document order without recursion: a stack of (node, next child) pairs.
    for (XmlObject* root : roots) {
        if (root->kind != XmlKind::Element) continue;
        std::vector<std::pair<XmlObject*, size_t>> stack{{root, 0}};
        if (n.attribute)
            for (XmlObject* a : root->attributes)
                if (matches(n, a)) out->items.push_back(a);
        while (!stack.empty()) {
            auto& [node, next] = stack.back();
            if (next >= node->children.size()) {
                stack.pop_back();
                continue;
            }
            XmlObject* c = node->children[next++];
            if (n.attribute) {
                for (XmlObject* a : c->attributes)
                    if (matches(n, a)) out->items.push_back(a);
            } else if (matches(n, c)) {
                out->items.push_back(c);
            }
            if (c->kind == XmlKind::Element) stack.push_back({c, 0});
        }
    }
    return out;
}

XmlListObject* elementChildren(Vm& vm, XmlObject* x, const XmlName& n) {
    XmlListObject* l = newList(vm, x, &n);
    for (XmlObject* c : x->children)
        if (c->kind == XmlKind::Element && matches(n, c)) l->items.push_back(c);
    return l;
}

// ---- changing -----------------------------------------------------------------------------------

namespace {

bool isAncestorOrSelf(XmlObject* candidate, XmlObject* x) {
    for (XmlObject* p = x; p; p = p->parent)
        if (p == candidate) return true;
    return false;
}

bool leafKind(XmlKind k) { return k != XmlKind::Element; }

// A node has one parent: taken into another element it leaves the old one, so the parent
// chain tells every ancestor and no insertion can close a loop.
void adopt(XmlObject* x, XmlObject* y) {
    if (y->parent && y->parent != x) {
        auto& sib = y->parent->children;
        std::erase(sib, y);
    }
    y->parent = x;
}

} // namespace

void deleteChildAt(XmlObject* x, size_t index) {
    if (index >= x->children.size()) return;
    x->children[index]->parent = nullptr;
    x->children.erase(x->children.begin() + long(index));
}

void xmlReplace(Vm& vm, XmlObject* x, uint32_t index, const Value& v) {
    if (leafKind(x->kind)) return;
    size_t i = index;
    if (i > x->children.size()) i = x->children.size();
    if (XmlObject* y = asXml(v); y && y->kind != XmlKind::Attribute) {
        if (y->kind == XmlKind::Element && isAncestorOrSelf(y, x)) vm.throwTypeError(1118);
        adopt(x, y);
        if (i > x->children.size()) i = x->children.size();
        if (i < x->children.size()) {
            if (x->children[i] != y) x->children[i]->parent = nullptr;
            x->children[i] = y;
        } else {
            x->children.push_back(y);
        }
        return;
    }
    if (asXmlList(v)) {
        deleteChildAt(x, i);
        xmlInsert(vm, x, uint32_t(i), v);
        return;
    }
    XmlObject* t = newNode(vm, XmlKind::Text);
    t->value = vm.str(toStringValue(vm, v));
    t->parent = x;
    if (i < x->children.size()) {
        x->children[i]->parent = nullptr;
        x->children[i] = t;
    } else {
        x->children.push_back(t);
    }
}

void xmlInsert(Vm& vm, XmlObject* x, uint32_t index, const Value& v) {
    if (leafKind(x->kind)) return;
    size_t i = std::min<size_t>(index, x->children.size());
    if (XmlListObject* l = asXmlList(v)) {
        std::vector<XmlObject*> items = l->items;
        for (XmlObject* y : items)
            if (y->kind == XmlKind::Element && isAncestorOrSelf(y, x)) vm.throwTypeError(1118);
        for (XmlObject* y : items) {
            if (y->kind == XmlKind::Attribute) {
                // An attribute goes in as its value.
                XmlObject* t = newNode(vm, XmlKind::Text);
                t->value = y->value;
                y = t;
            } else if (y->parent && y->parent != x) {
                std::erase(y->parent->children, y);
            }
            y->parent = x;
            i = std::min(i, x->children.size());
            x->children.insert(x->children.begin() + long(i++), y);
        }
        return;
    }
    XmlObject* y = asXml(v);
    if (y && y->kind == XmlKind::Element && isAncestorOrSelf(y, x)) vm.throwTypeError(1118);
    // From SWF 21 a node added to an element leaves its old place (Flash Player 11's rule);
    // older movies get the node in both places, as before.
    if (y && y->parent && vm.swfVersion >= 21 && y->kind != XmlKind::Attribute) {
        auto& sib = y->parent->children;
        for (size_t k = 0; k < sib.size(); ++k)
            if (sib[k] == y) {
                if (y->parent == x && k < i) --i;
                sib.erase(sib.begin() + long(k));
                break;
            }
        y->parent = nullptr;
    }
    x->children.insert(x->children.begin() + long(i), nullptr);
    XmlObject* placeholder = newNode(vm, XmlKind::Text);
    x->children[i] = placeholder;
    placeholder->parent = x;
    xmlReplace(vm, x, uint32_t(i), v);
}

void xmlPut(Vm& vm, XmlObject* x, const XmlName& n, const Value& v) {
    if (n.isIndex) vm.throwTypeError(1087);
    if (leafKind(x->kind)) return;
    Value c;
    XmlObject* vx = asXml(v);
    XmlListObject* vl = asXmlList(v);
    if ((!vx && !vl) || (vx && (vx->kind == XmlKind::Text || vx->kind == XmlKind::Attribute))) {
        c = Value::string(vm.str(toStringValue(vm, v)));
    } else if (vx) {
        c = Value::object(deepCopy(vm, vx));
    } else {
        XmlListObject* copy = newList(vm, vl->target, vl->hasTargetName ? &vl->targetName : nullptr);
        for (XmlObject* i : vl->items) copy->items.push_back(deepCopy(vm, i));
        c = Value::object(copy);
    }
    if (n.attribute) {
        if (n.local && !xml::isNCName(n.local->text)) return;
        std::u16string s;
        if (XmlListObject* cl = asXmlList(c)) {
            for (size_t i = 0; i < cl->items.size(); ++i) {
                if (i) s += u' ';
                s += nodeString(vm, cl->items[i]);
            }
        } else {
            s = toStringValue(vm, c);
        }
        XmlObject* a = nullptr;
        for (size_t j = 0; j < x->attributes.size();) {
            XmlObject* at = x->attributes[j];
            if (matches(n, at)) {
                if (!a) {
                    a = at;
                } else {
                    at->parent = nullptr;
                    x->attributes.erase(x->attributes.begin() + long(j));
                    continue;
                }
            }
            ++j;
        }
        if (!a) {
            if (!n.local) return;
            a = newNode(vm, XmlKind::Attribute);
            a->local = n.local;
            a->uri = n.firstUri() ? n.firstUri() : vm.emptyString();
            a->prefix = n.prefix;
            a->parent = x;
            x->attributes.push_back(a);
            if (!a->uri->text.empty() && a->prefix) addInScopeNamespace(vm, x, {a->prefix, a->uri});
        }
        a->value = vm.str(s);
        return;
    }
    if (n.local && !xml::isNCName(n.local->text)) return;
    bool primitive = !asXml(c) && !asXmlList(c) && n.local;
    // The first matching child keeps its place; the others go (in one pass, not one by one).
    long i = -1;
    for (size_t k = 0; k < x->children.size(); ++k)
        if (matches(n, x->children[k])) {
            i = long(k);
            break;
        }
    if (i >= 0) {
        XmlObject* keep = x->children[size_t(i)];
        std::erase_if(x->children, [&](XmlObject* c) {
            if (c == keep || !matches(n, c)) return false;
            c->parent = nullptr;
            return true;
        });
    }
    if (i < 0) {
        i = long(x->children.size());
        if (primitive) {
            XmlObject* y = newNode(vm, XmlKind::Element);
            y->local = n.local;
            y->uri = n.firstUri() ? n.firstUri() : defaultNamespaceUri(vm);
            y->prefix = n.prefix;
            y->parent = x;
            xmlReplace(vm, x, uint32_t(i), Value::object(y));
            if (y->prefix) addInScopeNamespace(vm, y, {y->prefix, y->uri});
        }
    }
    if (primitive) {
        XmlObject* target = x->children[size_t(i)];
        for (XmlObject* ch : target->children) ch->parent = nullptr;
        target->children.clear();
        std::u16string s = toStringValue(vm, c);
        if (!s.empty()) xmlReplace(vm, target, 0, Value::string(vm.str(s)));
    } else {
        xmlReplace(vm, x, uint32_t(i), c);
    }
}

namespace {

// ResolveValue: a list read through a name that matched nothing is created on assignment.
Object* resolveList(Vm& vm, XmlListObject* l) {
    if (!l->items.empty()) return l;
    if (!l->target || !l->hasTargetName || l->targetName.attribute || !l->targetName.local) return nullptr;
    Object* base = l->target;
    if (auto* bl = dynamic_cast<XmlListObject*>(base)) base = resolveList(vm, bl);
    if (!base) return nullptr;
    Value target = get(vm, base, l->targetName);
    XmlListObject* tl = asXmlList(target);
    if (tl && tl->items.empty()) {
        if (auto* bl = dynamic_cast<XmlListObject*>(base); bl && bl->items.size() > 1) return nullptr;
        put(vm, base, l->targetName, Value::string(vm.emptyString()));
        target = get(vm, base, l->targetName);
    }
    return target.isObject() ? target.asObject() : nullptr;
}

void listPut(Vm& vm, XmlListObject* x, const XmlName& n, const Value& value) {
    Value v = value;
    if (!n.isIndex) {
        if (x->items.size() <= 1) {
            if (x->items.empty()) {
                Object* r = resolveList(vm, x);
                XmlListObject* rl = r ? dynamic_cast<XmlListObject*>(r) : nullptr;
                XmlObject* rx = r ? dynamic_cast<XmlObject*>(r) : nullptr;
                if (rl && rl->items.size() == 1) rx = rl->items[0];
                if (!rx || (rl && rl->items.size() != 1)) return;
                x->items.push_back(rx);
            }
            xmlPut(vm, x->items[0], n, v);
            return;
        }
        vm.throwTypeError(1089);
    }
    uint32_t i = n.index;
    Object* r = nullptr;
    if (x->target) {
        r = x->target;
        if (auto* tl = dynamic_cast<XmlListObject*>(r)) r = resolveList(vm, tl);
        if (!r) return;
    }
    if (i >= x->items.size()) {
        XmlObject* rx = r ? dynamic_cast<XmlObject*>(r) : nullptr;
        if (auto* rl = r ? dynamic_cast<XmlListObject*>(r) : nullptr) {
            if (rl->items.size() != 1) return;
            rx = rl->items[0];
        }
        if (rx && rx->kind != XmlKind::Element) return;
        XmlObject* y;
        if (x->hasTargetName && x->targetName.attribute) {
            if (rx && has(vm, rx, x->targetName)) return;
            y = newNode(vm, XmlKind::Attribute);
            y->local = x->targetName.local;
            y->uri = x->targetName.firstUri() ? x->targetName.firstUri() : vm.emptyString();
        } else if (!x->hasTargetName || !x->targetName.local) {
            y = newNode(vm, XmlKind::Text);
        } else {
            y = newNode(vm, XmlKind::Element);
            y->local = x->targetName.local;
            y->uri = x->targetName.firstUri() ? x->targetName.firstUri() : defaultNamespaceUri(vm);
        }
        y->parent = rx;
        i = uint32_t(x->items.size());
        if (y->kind != XmlKind::Attribute) {
            if (rx) {
                size_t j;
                if (i > 0) {
                    j = 0;
                    while (j + 1 < rx->children.size() && rx->children[j] != x->items[i - 1]) ++j;
                } else {
                    j = rx->children.empty() ? size_t(-1) : rx->children.size() - 1;
                }
                xmlInsert(vm, rx, uint32_t(j + 1), Value::object(y));
            }
            if (XmlObject* vx = asXml(v)) {
                if (vx->kind == XmlKind::Element || vx->kind == XmlKind::Attribute) {
                    y->local = vx->local;
                    y->uri = vx->uri;
                    y->prefix = vx->prefix;
                }
            } else if (XmlListObject* vl = asXmlList(v); vl && vl->hasTargetName && vl->targetName.local) {
                y->local = vl->targetName.local;
                y->uri = vl->targetName.firstUri() ? vl->targetName.firstUri() : vm.emptyString();
            }
        } else if (rx) {
            rx->attributes.push_back(y);
        }
        x->items.push_back(y);
    }
    XmlObject* vx = asXml(v);
    XmlListObject* vl = asXmlList(v);
    if ((!vx && !vl) || (vx && (vx->kind == XmlKind::Text || vx->kind == XmlKind::Attribute))) {
        v = Value::string(vm.str(toStringValue(vm, v)));
        vx = nullptr;
        vl = nullptr;
    }
    XmlObject* item = x->items[i];
    if (item->kind == XmlKind::Attribute) {
        XmlObject* p = item->parent;
        if (p) {
            XmlName an;
            an.attribute = true;
            an.local = item->local;
            an.uris.push_back(item->uri);
            xmlPut(vm, p, an, v);
            XmlListObject* found = asXmlList(get(vm, p, an));
            if (found && !found->items.empty()) x->items[i] = found->items[0];
        } else {
            item->value = vm.toString(v);
        }
    } else if (vl) {
        std::vector<XmlObject*> c = vl->items;
        XmlObject* p = item->parent;
        if (p) {
            size_t q = 0;
            while (q < p->children.size() && p->children[q] != item) ++q;
            XmlListObject* copy = newList(vm);
            copy->items = c;
            xmlReplace(vm, p, uint32_t(q), Value::object(copy));
            for (size_t j = 0; j < c.size() && q + j < p->children.size(); ++j) c[j] = p->children[q + j];
        }
        x->items.erase(x->items.begin() + i);
        x->items.insert(x->items.begin() + i, c.begin(), c.end());
    } else if (vx || item->kind != XmlKind::Element) {
        XmlObject* p = item->parent;
        if (p) {
            size_t q = 0;
            while (q < p->children.size() && p->children[q] != item) ++q;
            xmlReplace(vm, p, uint32_t(q), v);
            if (q < p->children.size()) {
                x->items[i] = p->children[q];
                return;
            }
        }
        if (vx) x->items[i] = vx;
        else x->items[i] = toXml(vm, v);
    } else {
        XmlName star;
        star.anyNs = true;
        xmlPut(vm, item, star, v);
    }
}

} // namespace

void put(Vm& vm, Object* o, const XmlName& n, const Value& v) {
    if (auto* x = dynamic_cast<XmlObject*>(o)) return xmlPut(vm, x, n, v);
    listPut(vm, static_cast<XmlListObject*>(o), n, v);
}

bool remove(Vm& vm, Object* o, const XmlName& n) {
    if (auto* x = dynamic_cast<XmlObject*>(o)) {
        if (n.isIndex) return true;
        auto& vec = n.attribute ? x->attributes : x->children;
        std::erase_if(vec, [&](XmlObject* c) {
            if (!matches(n, c)) return false;
            c->parent = nullptr;
            return true;
        });
        return true;
    }
    auto* l = static_cast<XmlListObject*>(o);
    if (n.isIndex) {
        if (n.index >= l->items.size()) return true;
        XmlObject* item = l->items[n.index];
        if (XmlObject* p = item->parent) {
            auto& vec = item->kind == XmlKind::Attribute ? p->attributes : p->children;
            for (size_t k = 0; k < vec.size(); ++k)
                if (vec[k] == item) {
                    vec.erase(vec.begin() + long(k));
                    break;
                }
            item->parent = nullptr;
        }
        l->items.erase(l->items.begin() + n.index);
        return true;
    }
    for (XmlObject* x : l->items)
        if (x->kind == XmlKind::Element) remove(vm, x, n);
    return true;
}

void normalize(Vm& vm, XmlObject* x) {
    TreeDepth depth(vm);
    for (size_t i = 0; i < x->children.size();) {
        XmlObject* c = x->children[i];
        if (c->kind == XmlKind::Element) {
            normalize(vm, c);
            ++i;
        } else if (c->kind == XmlKind::Text) {
            std::u16string s = c->value->text;
            while (i + 1 < x->children.size() && x->children[i + 1]->kind == XmlKind::Text) {
                s += x->children[i + 1]->value->text;
                deleteChildAt(x, i + 1);
            }
            bool blank = true;
            for (char16_t ch : s)
                if (!xml::isXmlSpace(ch)) blank = false;
            if (blank) {
                deleteChildAt(x, i);
            } else {
                if (s != c->value->text) c->value = vm.str(s);
                ++i;
            }
        } else {
            ++i;
        }
    }
}

} // namespace e4x
} // namespace yx::avm2
