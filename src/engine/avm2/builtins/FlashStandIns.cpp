// Minimal flash.events / flash.display classes: enough for a document class to extend
// Sprite or MovieClip and run its constructor. The display list proper comes from the
// player later; these hold no display state yet.
#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

Value nothing(Vm&, Value, std::span<const Value>) { return Value(); }
Value falseFn(Vm&, Value, std::span<const Value>) { return Value::boolean(false); }
Value nullFn(Vm&, Value, std::span<const Value>) { return Value::null(); }

} // namespace

void installFlashStandIns(Vm& vm) {
    ClassObject* dispatcher = vm.defineClass("flash.events", "EventDispatcher", nullptr, &nothing);
    dispatcher->isSealed = true;
    vm.instanceMethod(dispatcher, "addEventListener", &nothing, 2);
    vm.instanceMethod(dispatcher, "removeEventListener", &nothing, 2);
    vm.instanceMethod(dispatcher, "hasEventListener", &falseFn, 1);
    vm.instanceMethod(dispatcher, "willTrigger", &falseFn, 1);
    vm.instanceMethod(dispatcher, "dispatchEvent", &falseFn, 1);
    ClassObject* display = vm.defineClass("flash.display", "DisplayObject", dispatcher, &nothing);
    display->isSealed = true;
    vm.instanceAccessor(display, "parent", &nullFn, nullptr);
    vm.instanceAccessor(display, "stage", &nullFn, nullptr);
    vm.instanceAccessor(display, "root", &nullFn, nullptr);
    ClassObject* interactive = vm.defineClass("flash.display", "InteractiveObject", display, &nothing);
    interactive->isSealed = true;
    ClassObject* container = vm.defineClass("flash.display", "DisplayObjectContainer", interactive, &nothing);
    container->isSealed = true;
    ClassObject* sprite = vm.defineClass("flash.display", "Sprite", container, &nothing);
    sprite->isSealed = true;
    ClassObject* clip = vm.defineClass("flash.display", "MovieClip", sprite, &nothing);
    vm.instanceMethod(clip, "stop", &nothing, 0);
    vm.instanceMethod(clip, "play", &nothing, 0);
    vm.instanceMethod(clip, "addFrameScript", &nothing, 2);
    vm.instanceMethod(clip, "gotoAndStop", &nothing, 1);
    vm.instanceMethod(clip, "gotoAndPlay", &nothing, 1);
}

} // namespace yx::avm2
