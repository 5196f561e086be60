#pragma once
// Installation of the built-in classes and global functions, one file per class.

#include "engine/avm1/Function.h"
#include "engine/avm1/Vm.h"
#include "engine/format/FilterRecords.h"

#include <string>

namespace yx::avm1 {

void installBuiltins(Vm& vm);

void installObject(Vm& vm);
void installFunction(Vm& vm);
void installArray(Vm& vm);
void installString(Vm& vm);
void installNumberAndBoolean(Vm& vm);
void installMath(Vm& vm);
void installDate(Vm& vm);
void installGlobals(Vm& vm);
void installError(Vm& vm);
void installBroadcaster(Vm& vm);
void installMovieClip(Vm& vm);
void installGeom(Vm& vm);
void installXml(Vm& vm);
void installPlayerObjects(Vm& vm);
// What player objects answer on a system without devices, printer dialog or IME (after all classes).
void installPlayerExtras(Vm& vm);
// ---- loading ----
void installLoading(Vm& vm);
// ---- player objects ----
void installSound(Vm& vm);
// Fires onSoundComplete (and finishes loads) for Sound objects; the host calls it each frame.
void pollSoundObjects(Vm& vm);
void installFileReference(Vm& vm);
// An id for a one-shot timer the player itself queues (a dialog's answer, a message): below
// zero, clear of setInterval's ids, and rising so such timers run in the order queued.
int deferredTimerId(Vm& vm);
void installContextMenu(Vm& vm);
void installLocalConnection(Vm& vm);
void installExternalInterface(Vm& vm);
void installSharedObject(Vm& vm);
void installNetStream(Vm& vm);
// TextField.StyleSheet (after TextField).
void installStyleSheet(Vm& vm);
// ---- filters ----
void installFilters(Vm& vm);
// A clip's filter records as new filter objects, and an array of filter objects as records.
Value filterListToArray(Vm& vm, const std::vector<format::Filter>& filters);
std::vector<format::Filter> filterListFromValue(Vm& vm, const Value& v);
// After every class it numbers.
void installAsNative(Vm& vm);
// AsBroadcaster.initialize(o) from C++.
void makeBroadcaster(Vm& vm, Object* o);

// A native getter/setter pair on an object (setter may be null).
void defineAccessor(Vm& vm, Object* o, std::string_view name, NativeFn getter, NativeFn setter,
                    uint32_t attrs = Attr::DontEnum);
// _global.<path> package objects ("flash.geom"), created as needed.
Object* packageObject(Vm& vm, std::string_view path, uint32_t attrs);

// Helpers for natives.
inline bool argIsFunction(const Value& v) {
    Object* o = v.asObject();
    return o && o->kind() == ObjectKind::Function;
}
// The string a String method works on.
std::string thisString(NativeCall& c);
// Elements of an array-like object.
std::vector<Value> arrayItems(Vm& vm, Object* a);
int32_t lengthOf(Vm& vm, Object* a);
// Array length change: drops elements at or past the new end (defined with members).
void setArrayLength(Object* a, int32_t n);
// Sets a data property directly (no setters, no watch), replacing attributes.
void defineValue(Object* o, std::string_view name, const Value& v, uint32_t attrs);

} // namespace yx::avm1
