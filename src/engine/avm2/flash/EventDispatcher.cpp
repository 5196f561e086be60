// flash.events.EventDispatcher: listeners by type, with capture/target/bubble phases along
// the chain eventParent() gives (the display list, for display objects).
#include <algorithm>

#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/flash/Events.h"

namespace yx::avm2 {

void DispatcherObject::trace(Heap& heap) {
    Object::trace(heap);
    heap.mark(target);
    for (auto& [type, lists] : listeners) {
        for (auto& l : lists.capture) heap.mark(l.fn);
        for (auto& l : lists.normal) heap.mark(l.fn);
    }
}

bool DispatcherObject::hasListener(const std::u16string& type) const {
    auto it = listeners.find(type);
    return it != listeners.end() && (!it->second.capture.empty() || !it->second.normal.empty());
}

DispatcherObject* asDispatcher(const Value& v) {
    return v.isObject() ? dynamic_cast<DispatcherObject*>(v.asObject()) : nullptr;
}

namespace {

uint64_t listenerCounter = 0;

Object* allocDispatcher(Vm& vm, ClassObject* cls) {
    return vm.heap.make<DispatcherObject>(cls->instanceTraits, cls->prototype);
}

DispatcherObject* self(Vm& vm, const Value& v) {
    DispatcherObject* d = asDispatcher(v);
    if (!d) vm.throwTypeError(1034, {vm.describeForError(v), "flash.events.EventDispatcher"});
    return d;
}

// A method read twice gives two closures; both name the same listener.
bool sameFunction(Vm& vm, const Value& a, const Value& b) {
    if (vm.strictEquals(a, b)) return true;
    auto* fa = a.isObject() ? dynamic_cast<FunctionObject*>(a.asObject()) : nullptr;
    auto* fb = b.isObject() ? dynamic_cast<FunctionObject*>(b.asObject()) : nullptr;
    return fa && fb && fa->isMethodClosure && fb->isMethodClosure && fa->ref.method == fb->ref.method &&
           fa->ref.native == fb->ref.native && vm.strictEquals(fa->boundThis, fb->boundThis);
}

Value ctor(Vm& vm, Value selfV, std::span<const Value> args) {
    if (auto* d = asDispatcher(selfV); d && arg(args, 0).isObject()) d->target = args[0];
    return Value();
}

Value functionArg(Vm& vm, std::span<const Value> args) {
    Value fn = arg(args, 1);
    if (fn.isNull() || fn.isUndefined()) vm.throwTypeError(2007, {"listener"});
    return vm.coerce(fn, vm.classes.function);
}

Value addEventListener(Vm& vm, Value selfV, std::span<const Value> args) {
    DispatcherObject* d = self(vm, selfV);
    std::u16string type = vm.toU16(arg(args, 0));
    Value fn = functionArg(vm, args);
    bool capture = vm.toBoolean(arg(args, 2));
    int priority = vm.toInt32(arg(args, 3));
    // Weak references (argument 4) are accepted; listeners are kept strongly, which only
    // differs for objects nothing else keeps.
    auto& lists = d->listeners[type];
    auto& list = capture ? lists.capture : lists.normal;
    for (const auto& l : list)
        if (sameFunction(vm, l.fn, fn)) return Value();
    DispatcherObject::Listener l{fn, priority, ++listenerCounter};
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& o) { return o.priority < priority; });
    list.insert(at, l);
    if (vm.listenerAdded) vm.listenerAdded(d, type);
    return Value();
}

Value removeEventListener(Vm& vm, Value selfV, std::span<const Value> args) {
    DispatcherObject* d = self(vm, selfV);
    std::u16string type = vm.toU16(arg(args, 0));
    Value fn = functionArg(vm, args);
    bool capture = vm.toBoolean(arg(args, 2));
    auto it = d->listeners.find(type);
    if (it == d->listeners.end()) return Value();
    auto& list = capture ? it->second.capture : it->second.normal;
    std::erase_if(list, [&](const auto& l) { return sameFunction(vm, l.fn, fn); });
    return Value();
}

Value hasEventListener(Vm& vm, Value selfV, std::span<const Value> args) {
    return Value::boolean(self(vm, selfV)->hasListener(vm.toU16(arg(args, 0))));
}

Value willTrigger(Vm& vm, Value selfV, std::span<const Value> args) {
    std::u16string type = vm.toU16(arg(args, 0));
    for (DispatcherObject* d = self(vm, selfV); d; d = d->eventParent())
        if (d->hasListener(type)) return Value::boolean(true);
    return Value::boolean(false);
}

Value dispatchEventFn(Vm& vm, Value selfV, std::span<const Value> args) {
    DispatcherObject* d = self(vm, selfV);
    Value ev = arg(args, 0);
    if (ev.isNull() || ev.isUndefined()) vm.throwTypeError(2007, {"event"});
    EventObject* e = asEvent(ev);
    if (!e) vm.throwTypeError(1034, {vm.describeForError(ev), "flash.events.Event"});
    // An event already sent once goes out again as its clone.
    if (!e->target.isNull() && !e->target.isUndefined()) {
        Value copy = vm.callProperty(ev, Name::qname(vm.publicNs, vm.str("clone")), {});
        e = asEvent(copy);
        if (!e) vm.throwTypeError(1034, {vm.describeForError(copy), "flash.events.Event"});
    }
    return Value::boolean(dispatchEvent(vm, d, e));
}

void invoke(Vm& vm, DispatcherObject* node, const std::vector<DispatcherObject::Listener>& live, EventObject* e) {
    if (live.empty()) return;
    // Listeners added or removed while this object handles the event change nothing now.
    std::vector<Value> fns;
    fns.reserve(live.size());
    for (const auto& l : live) fns.push_back(l.fn);
    e->currentTarget = node->target.isObject() ? node->target : Value::object(node);
    Value ev = Value::object(e);
    for (const Value& fn : fns) {
        if (e->stoppedNow) break;
        vm.call(fn, Value::null(), std::span<const Value>(&ev, 1));
    }
}

const std::vector<DispatcherObject::Listener>* listFor(DispatcherObject* d, const std::u16string& type, bool capture) {
    auto it = d->listeners.find(type);
    if (it == d->listeners.end()) return nullptr;
    return capture ? &it->second.capture : &it->second.normal;
}

} // namespace

bool dispatchEvent(Vm& vm, DispatcherObject* target, EventObject* e) {
    const std::u16string type = e->type ? e->type->text : std::u16string();
    e->target = target->target.isObject() ? target->target : Value::object(target);
    e->stopped = e->stoppedNow = false;
    std::vector<DispatcherObject*> chain; // parent first
    for (DispatcherObject* p = target->eventParent(); p && chain.size() < 4096; p = p->eventParent()) chain.push_back(p);
    e->phase = EventPhase::Capturing;
    for (auto it = chain.rbegin(); it != chain.rend() && !e->stopped; ++it)
        if (auto* l = listFor(*it, type, true)) invoke(vm, *it, *l, e);
    if (!e->stopped) {
        e->phase = EventPhase::AtTarget;
        if (auto* l = listFor(target, type, false)) invoke(vm, target, *l, e);
    }
    if (e->bubbles) {
        e->phase = EventPhase::Bubbling;
        for (auto it = chain.begin(); it != chain.end() && !e->stopped; ++it)
            if (auto* l = listFor(*it, type, false)) invoke(vm, *it, *l, e);
    }
    e->currentTarget = Value::null();
    e->phase = EventPhase::AtTarget;
    return !e->prevented;
}

void dispatchAtTarget(Vm& vm, DispatcherObject* target, EventObject* e) {
    e->target = target->target.isObject() ? target->target : Value::object(target);
    e->phase = EventPhase::AtTarget;
    e->stopped = e->stoppedNow = false;
    if (auto* l = listFor(target, e->type ? e->type->text : std::u16string(), false)) invoke(vm, target, *l, e);
    e->currentTarget = Value::null();
}

void installEventDispatcher(Vm& vm) {
    ClassObject* iface = vm.defineClass("flash.events", "IEventDispatcher", nullptr, nullptr);
    iface->isInterface = true;
    ClassObject* c = vm.defineClass("flash.events", "EventDispatcher", nullptr, &ctor, &allocDispatcher);
    c->isSealed = true;
    c->interfaces.push_back(iface);
    vm.instanceMethod(c, "addEventListener", &addEventListener, 2);
    vm.instanceMethod(c, "removeEventListener", &removeEventListener, 2);
    vm.instanceMethod(c, "hasEventListener", &hasEventListener, 1);
    vm.instanceMethod(c, "willTrigger", &willTrigger, 1);
    vm.instanceMethod(c, "dispatchEvent", &dispatchEventFn, 1);
}

} // namespace yx::avm2
