#pragma once
// E4X values: XML (one node of a tree: element, attribute, text, comment or processing
// instruction) and XMLList (an ordered list of nodes that may remember where it came from, so
// assigning through an empty list can create what it names).

#include <string>
#include <vector>

#include "engine/avm2/Vm.h"

namespace yx::avm2 {

enum class XmlKind : uint8_t { Element, Attribute, Text, Comment, Instruction };

// A namespace as XML keeps it: a URI and a prefix, which may be unknown (null).
struct XmlNs {
    String* prefix = nullptr;
    String* uri = nullptr;
};

// A name as E4X looks it up: null local or anyNs mean "*"; several URIs come from a
// namespace set (any of them matches).
struct XmlName {
    bool attribute = false;
    String* local = nullptr;
    bool anyNs = false;
    std::vector<String*> uris;
    String* prefix = nullptr; // a prefix to prefer when the name makes a node
    bool isIndex = false;     // an array index, not a name
    uint32_t index = 0;
    String* firstUri() const { return anyNs || uris.empty() ? nullptr : uris[0]; }
};

class XmlObject final : public Object {
public:
    XmlObject(Traits* t, Object* p) : Object(t, p) { xmlLike = true; }
    XmlKind kind = XmlKind::Text;
    bool cdata = false;         // text written as a CDATA section, printed the same way
    XmlObject* parent = nullptr;
    String* uri = nullptr;      // element, attribute: the name's namespace URI ("" for none)
    String* prefix = nullptr;   // the prefix the name was written with; null when unknown
    String* local = nullptr;    // element, attribute, instruction name
    String* value = nullptr;    // text, comment, instruction body, attribute value
    std::vector<XmlObject*> children;
    std::vector<XmlObject*> attributes;
    std::vector<XmlNs> namespaces; // declared on this element

    const char* nativeKind() const override { return "XML"; }
    void trace(Heap& heap) override;
    uint32_t specialCount() const override { return 1; }
    Value specialKey(Vm&, uint32_t) override { return Value::integer(0); }
    Value specialValue(Vm&, uint32_t) override { return Value::object(this); }
};

class XmlListObject final : public Object {
public:
    XmlListObject(Traits* t, Object* p) : Object(t, p) { xmlLike = true; }
    std::vector<XmlObject*> items;
    Object* target = nullptr;   // the XML or XMLList this list was read from
    bool hasTargetName = false; // target property: what was read from it
    XmlName targetName;

    const char* nativeKind() const override { return "XMLList"; }
    void trace(Heap& heap) override;
    uint32_t specialCount() const override { return uint32_t(items.size()); }
    Value specialKey(Vm&, uint32_t i) override { return Value::integer(int32_t(i - 1)); }
    Value specialValue(Vm&, uint32_t i) override {
        return i - 1 < items.size() ? Value::object(items[i - 1]) : Value();
    }
};

namespace e4x {

XmlObject* asXml(const Value& v);
XmlListObject* asXmlList(const Value& v);
inline bool isXmlValue(const Value& v) { return asXml(v) || asXmlList(v); }

XmlObject* newNode(Vm& vm, XmlKind kind);
XmlListObject* newList(Vm& vm, Object* target = nullptr, const XmlName* targetName = nullptr);
void append(XmlListObject* list, const Value& v); // XML or XMLList items

// Names.
XmlName nameFromMultiname(Vm& vm, const Name& n);
XmlName nameFromValue(Vm& vm, const Value& v, bool attribute = false); // ToXMLName
bool matches(const XmlName& n, const XmlObject* node);
String* defaultNamespaceUri(Vm& vm);
bool isXmlName(Vm& vm, const Value& v);
Value qnameOf(Vm& vm, const XmlObject* x);    // QName of a node (null for text, comment)
Value namespaceValue(Vm& vm, const XmlNs& ns); // a Namespace object
bool namespaceParts(Vm& vm, const Value& v, XmlNs& out); // Namespace or QName or string

// Conversions.
XmlObject* toXml(Vm& vm, const Value& v);         // ToXML: throws for lists of other lengths
XmlListObject* toXmlList(Vm& vm, const Value& v); // ToXMLList
std::u16string toStringValue(Vm& vm, const Value& v);  // XML's ToString
std::u16string toXmlString(Vm& vm, const Value& v);    // ToXMLString
bool hasSimpleContent(const XmlObject* x);
bool listHasSimpleContent(const XmlListObject* l);
std::u16string nodeString(Vm& vm, XmlObject* x);
XmlObject* deepCopy(Vm& vm, XmlObject* x, XmlObject* parent = nullptr);

// [[Get]], [[Put]], [[Delete]], [[HasProperty]] and friends.
Value get(Vm& vm, Object* o, const XmlName& n);
void put(Vm& vm, Object* o, const XmlName& n, const Value& v);
bool remove(Vm& vm, Object* o, const XmlName& n);
bool has(Vm& vm, Object* o, const XmlName& n);
XmlListObject* descendants(Vm& vm, const Value& v, const XmlName& n);
XmlListObject* elementChildren(Vm& vm, XmlObject* x, const XmlName& n);
void xmlPut(Vm& vm, XmlObject* x, const XmlName& n, const Value& v);
void xmlReplace(Vm& vm, XmlObject* x, uint32_t index, const Value& v);
void xmlInsert(Vm& vm, XmlObject* x, uint32_t index, const Value& v);
void deleteChildAt(XmlObject* x, size_t index);
void addInScopeNamespace(Vm& vm, XmlObject* x, const XmlNs& ns);
std::vector<XmlNs> inScopeNamespaces(Vm& vm, XmlObject* x);
void normalize(Vm& vm, XmlObject* x);
bool equals(Vm& vm, XmlObject* a, XmlObject* b);
// == where E4X has a rule of its own (XML, XMLList, Namespace or QName operands); false when
// it has none and the ordinary rules apply.
bool looseEquals(Vm& vm, const Value& a, const Value& b, bool& result);
// Method calls on XML values: the methods first, then E4X's fallbacks.
Value callMethod(Vm& vm, Object* o, const Name& n, std::span<const Value> args);

// Building from markup in the current settings; throws TypeError on bad markup.
void parseInto(Vm& vm, const std::u16string& text, XmlObject* parent, std::vector<XmlObject*>& out);

// Recursion over trees counts against this; Error #1023 past it.
struct TreeDepth {
    Vm& vm;
    explicit TreeDepth(Vm& v);
    ~TreeDepth();
};

} // namespace e4x

void installXmlClasses(Vm& vm);

} // namespace yx::avm2
