#pragma once
// Classes given to exported symbols with Object.registerClass: a clip made from such a
// symbol (placed by the timeline, attached or duplicated) is an instance of the class.

#include <string_view>

namespace yx::avm1 {

class Vm;
class Object;
class Function;

// The class registered for the export name `clip` was made from (nullptr: none). Names
// match by the case rule of the clip's movie.
Function* registeredClass(Vm& vm, std::string_view exportName, Object* clip);
// Links the clip to the class: its prototype and __constructor__. Done as the clip is made,
// so everything that runs before the constructor already sees the class's methods.
void adoptClass(Vm& vm, Object* clip, Function* cls);
// Runs the class's constructor on the clip (bytecode constructors only; may throw inside
// the machine like any call).
void constructAsClass(Vm& vm, Object* clip, Function* cls);

} // namespace yx::avm1
