#pragma once
// XML and XMLNode: the tree lives in native data on the script objects; childNodes
// is a real array kept in step with it.

#include "engine/avm1/Vm.h"

#include <string>
#include <string_view>
#include <vector>

namespace yx::avm1 {

struct XmlData : NativeData {
    int type = 1; // 1 element (or document), 3 text
    Value name = Value::null();
    Value value = Value::null();
    Object* attributes = nullptr;
    Object* parent = nullptr;
    std::vector<Object*> children;
    Object* childArray = nullptr;
    void trace(Tracer& t) override;
};

XmlData* xmlData(Object* o);
// A new node object (XMLNode.prototype) of the given type.
Object* newXmlNode(Vm& vm, int type, const Value& nameOrValue);
// Attaches node data to an existing object (constructors, super()).
XmlData& attachXmlData(Vm& vm, Object* o, int type);
void appendXmlChild(Vm& vm, Object* parent, Object* child);
void refreshChildArray(Vm& vm, Object* node);

struct XmlParseResult {
    int status = 0;
    std::string xmlDecl, docTypeDecl;
    bool hasXmlDecl = false, hasDocType = false;
};
// Parses text as children of doc (which is emptied first).
XmlParseResult parseXml(Vm& vm, Object* doc, std::string_view text, bool ignoreWhite);
std::string escapeXml(std::string_view s);

} // namespace yx::avm1
