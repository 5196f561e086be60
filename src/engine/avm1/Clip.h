#pragma once
// Script side of a display object: its own variables live in the table, display
// properties and child instances are answered from the host's display object.

#include "engine/avm1/Host.h"
#include "engine/avm1/Object.h"

namespace yx::avm1 {

class ClipObject : public Object {
public:
    ClipObject(Object* proto, DisplayObject* d, ObjectKind kind) : Object(proto, kind), display(d) {}

    DisplayObject* display; // nullptr once the host destroyed it
    std::string removedPath; // target path at removal, for re-resolving references

    bool getVirtual(Vm& vm, std::string_view name, Value& out) override;
    bool setVirtual(Vm& vm, std::string_view name, const Value& v) override;
    bool getLate(Vm& vm, std::string_view name, Value& out) override;
    void enumerateExtra(Vm& vm, std::vector<std::string>& names) override;
};

// Display property index for a name such as "_x" (any letter case), or -1.
int displayPropertyIndex(std::string_view name);
const char* displayPropertyName(int index);

} // namespace yx::avm1
