#pragma once
// The language's native classes. Each file installs one family into the machine; Vm's
// constructor calls them in dependency order (Object and Function first).

#include <span>

#include "engine/avm2/Vm.h"

namespace yx::avm2 {

void installObjectClasses(Vm& vm);    // Object, Class, Function
void installPrimitiveClasses(Vm& vm); // Boolean, Number, int, uint
void installStringClass(Vm& vm);
void installArrayClass(Vm& vm);
void installErrorClasses(Vm& vm);
void installMathClass(Vm& vm);
void installDateClass(Vm& vm);
void installGlobalFunctions(Vm& vm); // trace, parseInt ..., flash.utils functions
void installNamespaceClasses(Vm& vm); // Namespace, QName
void installDateClass(Vm& vm);
void installJsonClass(Vm& vm);
void installDictionaryClass(Vm& vm);
void installVectorClass(Vm& vm);
void installRegExpClass(Vm& vm);
void installByteArrayClass(Vm& vm);
void installProxyClass(Vm& vm);

// Helpers for native methods.
inline Value arg(std::span<const Value> args, size_t i) { return i < args.size() ? args[i] : Value(); }

// Arrays (ArrayClass.cpp).
class ArrayObject;
ArrayObject* asArray(const Value& v);
std::vector<Value>& arrayItems(ArrayObject* a);
// Array.sort's order of two values under `flags` (Array.NUMERIC ...) or a compare function.
int compareForSort(Vm& vm, const Value& a, const Value& b, int flags, const Value& fn);

} // namespace yx::avm2
