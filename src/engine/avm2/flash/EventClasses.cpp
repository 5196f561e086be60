// flash.events.Event and the event classes that only carry data (mouse, keyboard, timer,
// progress, text, error, focus). Each class lists its fields once: constructor arguments
// after (type, bubbles, cancelable), getters and setters, clone() and toString() use it.
#include <cmath>

#include "engine/avm2/builtins/Builtins.h"
#include "engine/avm2/flash/Events.h"

namespace yx::avm2 {

void EventObject::trace(Heap& heap) {
    Object::trace(heap);
    heap.mark(type);
    heap.mark(target);
    heap.mark(currentTarget);
    for (auto& v : fields) heap.mark(v);
}

EventObject* asEvent(const Value& v) { return v.isObject() ? dynamic_cast<EventObject*>(v.asObject()) : nullptr; }

namespace {

enum class FieldKind : uint8_t { Number, Int, Uint, Bool, String, Object };

struct Field {
    const char* name;
    FieldKind kind;
    double number = 0; // default of numeric kinds (NaN where Flash Player uses it)
};

struct EventLayout {
    const char* name;
    const char* base; // null: Event itself
    bool bubbles;     // default of the constructor's second argument
    std::vector<Field> fields;       // every field, the base class's first
    std::vector<const char*> shown;  // toString after type, bubbles, cancelable, eventPhase
    std::vector<std::pair<const char*, const char*>> constants;
};

const double kNaN = std::nan("");

const std::vector<EventLayout>& layouts() {
    static const std::vector<EventLayout> all = {
        {"Event", nullptr, false, {}, {},
         {{"ACTIVATE", "activate"}, {"ADDED", "added"}, {"ADDED_TO_STAGE", "addedToStage"},
          {"CANCEL", "cancel"}, {"CHANGE", "change"}, {"CLEAR", "clear"}, {"CLOSE", "close"},
          {"COMPLETE", "complete"}, {"CONNECT", "connect"}, {"COPY", "copy"}, {"CUT", "cut"},
          {"DEACTIVATE", "deactivate"}, {"ENTER_FRAME", "enterFrame"}, {"EXIT_FRAME", "exitFrame"},
          {"FRAME_CONSTRUCTED", "frameConstructed"}, {"FRAME_LABEL", "frameLabel"},
          {"FULLSCREEN", "fullScreen"}, {"ID3", "id3"}, {"INIT", "init"}, {"MOUSE_LEAVE", "mouseLeave"},
          {"OPEN", "open"}, {"PASTE", "paste"}, {"REMOVED", "removed"},
          {"REMOVED_FROM_STAGE", "removedFromStage"}, {"RENDER", "render"}, {"RESIZE", "resize"},
          {"SCROLL", "scroll"}, {"SELECT", "select"}, {"SELECT_ALL", "selectAll"},
          {"SOUND_COMPLETE", "soundComplete"}, {"TAB_CHILDREN_CHANGE", "tabChildrenChange"},
          {"TAB_ENABLED_CHANGE", "tabEnabledChange"}, {"TAB_INDEX_CHANGE", "tabIndexChange"},
          {"UNLOAD", "unload"}, {"CONTEXT3D_CREATE", "context3DCreate"}, {"SUSPEND", "suspend"},
          {"TEXT_INTERACTION_MODE_CHANGE", "textInteractionModeChange"}, {"VIDEO_FRAME", "videoFrame"},
          {"CHANNEL_MESSAGE", "channelMessage"}, {"CHANNEL_STATE", "channelState"},
          {"WORKER_STATE", "workerState"}}},
        {"MouseEvent", "Event", true,
         {{"localX", FieldKind::Number, kNaN}, {"localY", FieldKind::Number, kNaN},
          {"relatedObject", FieldKind::Object}, {"ctrlKey", FieldKind::Bool}, {"altKey", FieldKind::Bool},
          {"shiftKey", FieldKind::Bool}, {"buttonDown", FieldKind::Bool}, {"delta", FieldKind::Int}},
         {"localX", "localY", "stageX", "stageY", "relatedObject", "ctrlKey", "altKey", "shiftKey",
          "buttonDown", "delta"},
         {{"CLICK", "click"}, {"DOUBLE_CLICK", "doubleClick"}, {"MOUSE_DOWN", "mouseDown"},
          {"MOUSE_MOVE", "mouseMove"}, {"MOUSE_OUT", "mouseOut"}, {"MOUSE_OVER", "mouseOver"},
          {"MOUSE_UP", "mouseUp"}, {"MOUSE_WHEEL", "mouseWheel"}, {"ROLL_OUT", "rollOut"},
          {"ROLL_OVER", "rollOver"}, {"MIDDLE_CLICK", "middleClick"}, {"MIDDLE_MOUSE_DOWN", "middleMouseDown"},
          {"MIDDLE_MOUSE_UP", "middleMouseUp"}, {"RIGHT_CLICK", "rightClick"},
          {"RIGHT_MOUSE_DOWN", "rightMouseDown"}, {"RIGHT_MOUSE_UP", "rightMouseUp"},
          {"CONTEXT_MENU", "contextMenu"}, {"RELEASE_OUTSIDE", "releaseOutside"}}},
        {"KeyboardEvent", "Event", true,
         {{"charCode", FieldKind::Uint}, {"keyCode", FieldKind::Uint}, {"keyLocation", FieldKind::Uint},
          {"ctrlKey", FieldKind::Bool}, {"altKey", FieldKind::Bool}, {"shiftKey", FieldKind::Bool}},
         {"charCode", "keyCode", "keyLocation", "ctrlKey", "altKey", "shiftKey"},
         {{"KEY_DOWN", "keyDown"}, {"KEY_UP", "keyUp"}}},
        {"TimerEvent", "Event", false, {}, {}, {{"TIMER", "timer"}, {"TIMER_COMPLETE", "timerComplete"}}},
        {"ProgressEvent", "Event", false,
         {{"bytesLoaded", FieldKind::Number}, {"bytesTotal", FieldKind::Number}},
         {"bytesLoaded", "bytesTotal"},
         {{"PROGRESS", "progress"}, {"SOCKET_DATA", "socketData"}}},
        {"TextEvent", "Event", false, {{"text", FieldKind::String}}, {"text"},
         {{"LINK", "link"}, {"TEXT_INPUT", "textInput"}}},
        {"ErrorEvent", "TextEvent", false, {{"text", FieldKind::String}, {"errorID", FieldKind::Int}},
         {"text", "errorID"}, {{"ERROR", "error"}}},
        {"IOErrorEvent", "ErrorEvent", false, {{"text", FieldKind::String}, {"errorID", FieldKind::Int}},
         {"text", "errorID"},
         {{"IO_ERROR", "ioError"}, {"DISK_ERROR", "diskError"}, {"NETWORK_ERROR", "networkError"},
          {"VERIFY_ERROR", "verifyError"}}},
        {"SecurityErrorEvent", "ErrorEvent", false, {{"text", FieldKind::String}, {"errorID", FieldKind::Int}},
         {"text", "errorID"}, {{"SECURITY_ERROR", "securityError"}}},
        {"AsyncErrorEvent", "ErrorEvent", false,
         {{"text", FieldKind::String}, {"errorID", FieldKind::Int}, {"error", FieldKind::Object}},
         {"text", "errorID"}, {{"ASYNC_ERROR", "asyncError"}}},
        {"FocusEvent", "Event", true,
         {{"relatedObject", FieldKind::Object}, {"shiftKey", FieldKind::Bool}, {"keyCode", FieldKind::Uint}},
         {"relatedObject", "shiftKey", "keyCode"},
         {{"FOCUS_IN", "focusIn"}, {"FOCUS_OUT", "focusOut"}, {"KEY_FOCUS_CHANGE", "keyFocusChange"},
          {"MOUSE_FOCUS_CHANGE", "mouseFocusChange"}}},
    };
    return all;
}

const EventLayout* layoutNamed(std::u16string_view name) {
    for (const auto& s : layouts())
        if (fromUtf8(s.name) == name) return &s;
    return nullptr;
}

// The nearest native event class of `cls` (a movie's own event classes extend them).
ClassObject* nativeClass(Vm& vm, ClassObject* cls, const EventLayout** layout) {
    const Ns* events = vm.ns(NsKind::Public, u"flash.events");
    for (ClassObject* c = cls; c; c = c->base) {
        if (c->ns != events) continue;
        if (const EventLayout* s = layoutNamed(c->name)) {
            *layout = s;
            return c;
        }
    }
    *layout = &layouts()[0];
    return nullptr;
}

Value convertField(Vm& vm, const Field& f, const Value& v) {
    switch (f.kind) {
    case FieldKind::Number: return Value::number(vm.toNumber(v));
    case FieldKind::Int: return Value::integer(vm.toInt32(v));
    case FieldKind::Uint: return Value::uinteger(vm.toUint32(v));
    case FieldKind::Bool: return Value::boolean(vm.toBoolean(v));
    case FieldKind::String: return v.isNull() || v.isUndefined() ? Value::string(vm.emptyString()) : Value::string(vm.toString(v));
    case FieldKind::Object: return v.isUndefined() ? Value::null() : v;
    }
    return v;
}

Value defaultField(Vm& vm, const Field& f) {
    switch (f.kind) {
    case FieldKind::Number: return Value::number(f.number);
    case FieldKind::Int: return Value::integer(0);
    case FieldKind::Uint: return Value::uinteger(0);
    case FieldKind::Bool: return Value::boolean(false);
    case FieldKind::String: return Value::string(vm.emptyString());
    case FieldKind::Object: return Value::null();
    }
    return Value();
}

Object* allocEvent(Vm& vm, ClassObject* cls) { return vm.heap.make<EventObject>(cls->instanceTraits, cls->prototype); }

EventObject* self(Vm& vm, const Value& v) {
    EventObject* e = asEvent(v);
    if (!e) vm.throwTypeError(1034, {vm.describeForError(v), "flash.events.Event"});
    return e;
}

Value ctor(Vm& vm, Value selfV, std::span<const Value> args) {
    EventObject* e = self(vm, selfV);
    const EventLayout* layout = nullptr;
    nativeClass(vm, e->cls, &layout);
    e->type = vm.toString(arg(args, 0));
    e->bubbles = args.size() > 1 ? vm.toBoolean(args[1]) : layout->bubbles;
    e->cancelable = vm.toBoolean(arg(args, 2));
    e->fields.clear();
    for (size_t i = 0; i < layout->fields.size(); ++i) {
        const Field& f = layout->fields[i];
        e->fields.push_back(3 + i < args.size() ? convertField(vm, f, args[3 + i]) : defaultField(vm, f));
    }
    return Value();
}

template <int I> Value getField(Vm& vm, Value selfV, std::span<const Value>) {
    EventObject* e = self(vm, selfV);
    return I < int(e->fields.size()) ? e->fields[I] : Value();
}

template <int I> Value setField(Vm& vm, Value selfV, std::span<const Value> args) {
    EventObject* e = self(vm, selfV);
    const EventLayout* layout = nullptr;
    nativeClass(vm, e->cls, &layout);
    if (I < int(e->fields.size()) && I < int(layout->fields.size())) e->fields[I] = convertField(vm, layout->fields[I], arg(args, 0));
    return Value();
}

using Accessor = Value (*)(Vm&, Value, std::span<const Value>);
const Accessor kGetters[] = {&getField<0>, &getField<1>, &getField<2>, &getField<3>,
                             &getField<4>, &getField<5>, &getField<6>, &getField<7>};
const Accessor kSetters[] = {&setField<0>, &setField<1>, &setField<2>, &setField<3>,
                             &setField<4>, &setField<5>, &setField<6>, &setField<7>};

Value getType(Vm& vm, Value s, std::span<const Value>) {
    EventObject* e = self(vm, s);
    return e->type ? Value::string(e->type) : Value::null();
}
Value getBubbles(Vm& vm, Value s, std::span<const Value>) { return Value::boolean(self(vm, s)->bubbles); }
Value getCancelable(Vm& vm, Value s, std::span<const Value>) { return Value::boolean(self(vm, s)->cancelable); }
Value getPhase(Vm& vm, Value s, std::span<const Value>) { return Value::uinteger(uint32_t(self(vm, s)->phase)); }
Value getTarget(Vm& vm, Value s, std::span<const Value>) { return self(vm, s)->target; }
Value getCurrentTarget(Vm& vm, Value s, std::span<const Value>) { return self(vm, s)->currentTarget; }

Value stopPropagation(Vm& vm, Value s, std::span<const Value>) {
    self(vm, s)->stopped = true;
    return Value();
}
Value stopImmediatePropagation(Vm& vm, Value s, std::span<const Value>) {
    EventObject* e = self(vm, s);
    e->stopped = e->stoppedNow = true;
    return Value();
}
Value preventDefault(Vm& vm, Value s, std::span<const Value>) {
    EventObject* e = self(vm, s);
    if (e->cancelable) e->prevented = true;
    return Value();
}
Value isDefaultPrevented(Vm& vm, Value s, std::span<const Value>) { return Value::boolean(self(vm, s)->prevented); }

Value clone(Vm& vm, Value s, std::span<const Value>) {
    EventObject* e = self(vm, s);
    const EventLayout* layout = nullptr;
    ClassObject* cls = nativeClass(vm, e->cls, &layout);
    if (!cls) cls = e->cls;
    Object* copyObj = vm.allocInstance(cls);
    auto* copy = dynamic_cast<EventObject*>(copyObj);
    if (!copy) return Value::object(copyObj);
    copy->type = e->type;
    copy->bubbles = e->bubbles;
    copy->cancelable = e->cancelable;
    copy->fields = e->fields;
    return Value::object(copy);
}

// "[Name a="text" b=1]": strings are quoted, everything else printed as String() does.
Value formatToString(Vm& vm, Value s, std::span<const Value> args) {
    std::u16string out = u"[" + vm.toU16(arg(args, 0));
    for (size_t i = 1; i < args.size(); ++i) {
        std::u16string name = vm.toU16(args[i]);
        Value v = vm.getProperty(s, Name::qname(vm.publicNs, vm.str(name)));
        out += u" " + name + u"=";
        if (v.isString()) out += u"\"" + v.asString()->text + u"\"";
        else out += vm.toU16(v);
    }
    out += u"]";
    return Value::string(vm.str(out));
}

Value toStringFn(Vm& vm, Value s, std::span<const Value>) {
    EventObject* e = self(vm, s);
    const EventLayout* layout = nullptr;
    nativeClass(vm, e->cls, &layout);
    std::vector<Value> args{Value::string(vm.str(layout->name)), vm.strValue("type"), vm.strValue("bubbles"),
                            vm.strValue("cancelable"), vm.strValue("eventPhase")};
    for (const char* f : layout->shown) args.push_back(vm.strValue(f));
    return formatToString(vm, s, args);
}

// stageX/stageY: the local point in stage coordinates; without a display target there is no
// stage to map to and Flash Player gives 0 (NaN stays NaN).
Value stageCoordinate(Vm& vm, Value s, int axis) {
    EventObject* e = self(vm, s);
    if (e->fields.size() < 2) return Value::number(kNaN);
    double local = vm.toNumber(e->fields[axis]);
    Value target = e->target;
    if (std::isnan(local)) return Value::number(local);
    if (!target.isObject()) return Value::number(0);
    Value lp = e->fields[0], lq = e->fields[1];
    Value fn = vm.getProperty(target, Name::qname(vm.publicNs, vm.str("localToGlobal")));
    if (!fn.isObject()) return Value::number(0);
    ClassObject* pointClass = vm.findClass(u"flash.geom.Point");
    if (!pointClass) return Value::number(0);
    Value point = vm.construct(Value::object(pointClass), std::vector<Value>{lp, lq});
    Value global = vm.call(fn, target, std::span<const Value>(&point, 1));
    return vm.get(global, axis == 0 ? "x" : "y");
}
Value stageX(Vm& vm, Value s, std::span<const Value>) { return stageCoordinate(vm, s, 0); }
Value stageY(Vm& vm, Value s, std::span<const Value>) { return stageCoordinate(vm, s, 1); }
Value nothing(Vm&, Value, std::span<const Value>) { return Value(); }

} // namespace

EventObject* makeEvent(Vm& vm, std::string_view type, bool bubbles, bool cancelable, ClassObject* cls) {
    if (!cls) cls = vm.findClass(u"flash.events.Event");
    auto* e = dynamic_cast<EventObject*>(vm.allocInstance(cls));
    if (!e) return nullptr;
    const EventLayout* layout = nullptr;
    nativeClass(vm, cls, &layout);
    e->type = vm.str(type);
    e->bubbles = bubbles;
    e->cancelable = cancelable;
    for (const Field& f : layout->fields) e->fields.push_back(defaultField(vm, f));
    return e;
}

void installEventClasses(Vm& vm) {
    std::map<std::string, ClassObject*> made;
    for (const EventLayout& layout : layouts()) {
        ClassObject* base = layout.base ? made[layout.base] : nullptr;
        ClassObject* c = vm.defineClass("flash.events", layout.name, base, &ctor, base ? nullptr : &allocEvent);
        c->isSealed = true;
        made[layout.name] = c;
        for (const auto& [name, value] : layout.constants) vm.staticConst(c, name, vm.strValue(value));
        if (!base) {
            vm.instanceAccessor(c, "type", &getType, nullptr);
            vm.instanceAccessor(c, "bubbles", &getBubbles, nullptr);
            vm.instanceAccessor(c, "cancelable", &getCancelable, nullptr);
            vm.instanceAccessor(c, "eventPhase", &getPhase, nullptr);
            vm.instanceAccessor(c, "target", &getTarget, nullptr);
            vm.instanceAccessor(c, "currentTarget", &getCurrentTarget, nullptr);
            vm.instanceMethod(c, "stopPropagation", &stopPropagation, 0);
            vm.instanceMethod(c, "stopImmediatePropagation", &stopImmediatePropagation, 0);
            vm.instanceMethod(c, "preventDefault", &preventDefault, 0);
            vm.instanceMethod(c, "isDefaultPrevented", &isDefaultPrevented, 0);
            vm.instanceMethod(c, "clone", &clone, 0);
            vm.instanceMethod(c, "toString", &toStringFn, 0);
            vm.instanceMethod(c, "formatToString", &formatToString, 1);
            continue;
        }
        // Fields the base class already declares keep its accessors.
        size_t inherited = layout.base ? layoutNamed(fromUtf8(layout.base))->fields.size() : 0;
        for (size_t i = inherited; i < layout.fields.size() && i < std::size(kGetters); ++i)
            vm.instanceAccessor(c, layout.fields[i].name, kGetters[i], kSetters[i]);
        if (std::string_view(layout.name) == "MouseEvent") {
            vm.instanceAccessor(c, "stageX", &stageX, nullptr);
            vm.instanceAccessor(c, "stageY", &stageY, nullptr);
            vm.instanceMethod(c, "updateAfterEvent", &nothing, 0);
        }
        if (std::string_view(layout.name) == "KeyboardEvent" || std::string_view(layout.name) == "TimerEvent")
            vm.instanceMethod(c, "updateAfterEvent", &nothing, 0);
    }
}

} // namespace yx::avm2
