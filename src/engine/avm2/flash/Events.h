#pragma once
// flash.events: the native state of events and dispatchers, shared with the player bridge
// (which dispatches enterFrame, mouse and keyboard events through the same code).

#include <map>
#include <string>
#include <vector>

#include "engine/avm2/Vm.h"

namespace yx::avm2 {

enum class EventPhase : uint8_t { None = 0, Capturing = 1, AtTarget = 2, Bubbling = 3 };

class EventObject : public Object {
public:
    using Object::Object;
    String* type = nullptr;
    bool bubbles = false, cancelable = false;
    EventPhase phase = EventPhase::AtTarget;
    Value target = Value::null(), currentTarget = Value::null();
    bool stopped = false, stoppedNow = false, prevented = false;
    // The fields of the subclasses (MouseEvent's localX ...), by the index their class gives.
    std::vector<Value> fields;
    const char* nativeKind() const override { return "Event"; }
    void trace(Heap& heap) override;
};

class DispatcherObject : public Object {
public:
    using Object::Object;
    struct Listener {
        Value fn;
        int priority = 0;
        uint64_t order = 0;
    };
    struct Lists {
        std::vector<Listener> capture, normal; // highest priority first, then in order added
    };
    std::map<std::u16string, Lists> listeners;
    Value target; // EventDispatcher(target): the object events name as their target
    // The next object up the display list (capture and bubble phases); null when none.
    virtual DispatcherObject* eventParent() { return nullptr; }
    bool hasListener(const std::u16string& type) const;
    const char* nativeKind() const override { return "EventDispatcher"; }
    void trace(Heap& heap) override;
};

EventObject* asEvent(const Value& v);
DispatcherObject* asDispatcher(const Value& v);

// A new Event (or subclass `cls`, null: Event) of `type`.
EventObject* makeEvent(Vm& vm, std::string_view type, bool bubbles, bool cancelable, ClassObject* cls = nullptr);
// Sends `event` through the capture, target and bubble phases from `target`; false when a
// listener prevented its default action. Errors thrown by listeners propagate.
bool dispatchEvent(Vm& vm, DispatcherObject* target, EventObject* event);
// The listeners of `type` on `target` alone (broadcast events have no phases).
void dispatchAtTarget(Vm& vm, DispatcherObject* target, EventObject* event);

void installEventClasses(Vm& vm);     // Event and its subclasses
void installEventDispatcher(Vm& vm);  // EventDispatcher, IEventDispatcher

} // namespace yx::avm2
