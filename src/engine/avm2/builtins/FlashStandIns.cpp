// Minimal flash.events / flash.display classes: enough for a document class to extend
// Sprite or MovieClip and run its constructor. The display list proper comes from the
// player later; these hold no display state yet.
#include <map>

#include "engine/avm2/builtins/Builtins.h"

namespace yx::avm2 {

namespace {

// A movie clip remembers the frame scripts its class registers (addFrameScript).
class ClipObject final : public Object {
public:
    using Object::Object;
    // Scripts are kept by frame number in an ordered map. Setting a frame again replaces its
    // script.
    std::map<int, Value> frameScripts;
    // The script values are marked, so registered functions survive collection as long as the clip
    // does.
    void trace(Heap& heap) override {
        Object::trace(heap);
        for (auto& kv : frameScripts) heap.mark(kv.second);
    }
};

// MovieClip is the only class here given this allocator. Its instances are the only ones that can
// hold frame scripts.
Object* allocClip(Vm& vm, ClassObject* cls) { return vm.heap.make<ClipObject>(cls->instanceTraits, cls->prototype); }

// addFrameScript(frame, fn, frame, fn, ...): null removes a frame's script.
Value addFrameScript(Vm& vm, Value self, std::span<const Value> args) {
    // A receiver that is not a ClipObject makes the call do nothing.
    auto* clip = self.isObject() ? dynamic_cast<ClipObject*>(self.asObject()) : nullptr;
    if (!clip) return Value();
    // Arguments are read in pairs, and an odd trailing one is ignored. For example, (0, f, 4,
    // null) sets frame 0 to f and removes frame 4, since any non-object value erases.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        int frame = vm.toInt32(args[i]);
        if (args[i + 1].isObject()) clip->frameScripts[frame] = args[i + 1];
        else clip->frameScripts.erase(frame);
    }
    return Value();
}

// Shared bodies for methods that only need to return undefined, false or null.
Value nothing(Vm&, Value, std::span<const Value>) { return Value(); }
Value falseFn(Vm&, Value, std::span<const Value>) { return Value::boolean(false); }
Value nullFn(Vm&, Value, std::span<const Value>) { return Value::null(); }

} // namespace

void installFlashStandIns(Vm& vm) {
    // Listeners are accepted and dropped, so hasEventListener and dispatchEvent always report
    // false.
    ClassObject* dispatcher = vm.defineClass("flash.events", "EventDispatcher", nullptr, &nothing);
    dispatcher->isSealed = true;
    vm.instanceMethod(dispatcher, "addEventListener", &nothing, 2);
    vm.instanceMethod(dispatcher, "removeEventListener", &nothing, 2);
    vm.instanceMethod(dispatcher, "hasEventListener", &falseFn, 1);
    vm.instanceMethod(dispatcher, "willTrigger", &falseFn, 1);
    vm.instanceMethod(dispatcher, "dispatchEvent", &falseFn, 1);
    ClassObject* display = vm.defineClass("flash.display", "DisplayObject", dispatcher, &nothing);
    display->isSealed = true;
    // These getters always return null and have no setter.
    vm.instanceAccessor(display, "parent", &nullFn, nullptr);
    vm.instanceAccessor(display, "stage", &nullFn, nullptr);
    vm.instanceAccessor(display, "root", &nullFn, nullptr);
    ClassObject* interactive = vm.defineClass("flash.display", "InteractiveObject", display, &nothing);
    interactive->isSealed = true;
    ClassObject* container = vm.defineClass("flash.display", "DisplayObjectContainer", interactive, &nothing);
    container->isSealed = true;
    ClassObject* sprite = vm.defineClass("flash.display", "Sprite", container, &nothing);
    sprite->isSealed = true;
    // Unlike its bases, MovieClip is not marked isSealed.
    ClassObject* clip = vm.defineClass("flash.display", "MovieClip", sprite, &nothing, &allocClip);
    vm.instanceMethod(clip, "stop", &nothing, 0);
    vm.instanceMethod(clip, "play", &nothing, 0);
    vm.instanceMethod(clip, "addFrameScript", &addFrameScript, 2);
    vm.instanceMethod(clip, "gotoAndStop", &nothing, 1);
    vm.instanceMethod(clip, "gotoAndPlay", &nothing, 1);
}

} // namespace yx::avm2

namespace yx::avm2 {

// The lookup used outside this file. It returns undefined when the value is not a ClipObject or
// the frame has no script.
Value frameScript(const Value& clip, int frame) {
    auto* c = clip.isObject() ? dynamic_cast<ClipObject*>(clip.asObject()) : nullptr;
    if (!c) return Value();
    auto it = c->frameScripts.find(frame);
    return it == c->frameScripts.end() ? Value() : it->second;
}

} // namespace yx::avm2
