#pragma once
// What the XML and XMLList classes share: the receiver checks and the bodies of methods that
// XMLList applies to its one item.

#include <span>

#include "engine/avm2/xml/XmlObject.h"

namespace yx::avm2 {

namespace e4x {

XmlObject* self(Vm& vm, const Value& v); // an XML, or an XMLList of one item
XmlName nameArg(Vm& vm, std::span<const Value> args, size_t i, bool attribute);
Value xmlChild(Vm& vm, XmlObject* x, const Value& name);
Value kindList(Vm& vm, XmlObject* x, XmlKind kind, const XmlName* name);
const char* kindName(XmlKind k);

} // namespace e4x

void installXmlListClass(Vm& vm);

} // namespace yx::avm2
