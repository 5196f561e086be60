#include "engine/avm1/bridge/Avm1Engine.h"

#include "engine/avm1/Builtins.h"
#include "engine/avm1/ClassRegistry.h"
#include "engine/avm1/Vm.h"
#include "engine/avm1/bridge/DisplayAdapter.h"
#include "engine/avm1/bridge/PlayerHost.h"
#include "engine/player/DisplayObject.h"
#include "engine/player/EditText.h"
#include "engine/player/MovieClip.h"
#include "engine/player/Player.h"
#include "engine/player/Runtime.h"

namespace yx::avm1::bridge {

namespace {

// Queued jobs that link a placed clip to its registered class and run the class's
// constructor (no script name holds a NUL).
constexpr std::string_view kClassLink{"\0class link", 11};
constexpr std::string_view kClassConstructor{"\0class constructor", 18};

// Handler methods that make a movie clip take the mouse the way a button does.
constexpr const char* kMouseHandlers[] = {"onPress",   "onRelease",  "onReleaseOutside",
                                          "onRollOver", "onRollOut", "onDragOver",
                                          "onDragOut"};

// A property found along the prototype chain without running any script (no getters).
const Property* findRaw(const Object* o, std::string_view name, bool caseSensitive) {
    for (int guard = 0; o && guard < 256; ++guard, o = o->proto())
        if (const Property* p = o->findOwn(name, caseSensitive)) return p;
    return nullptr;
}

} // namespace

Avm1Engine::Avm1Engine(player::Player& player)
    : player_(player), host_(std::make_unique<PlayerHost>(player, *this)) {}

Avm1Engine::~Avm1Engine() = default;

void Avm1Engine::attach(player::Player& player) {
    if (vm_) return;
    int version = player.stage().version > 0 ? player.stage().version : 10;
    vm_ = std::make_unique<Vm>(*host_, version);
}

void Avm1Engine::applyLimits() {
    // ScriptLimits may come after the first frame's scripts.
    vm_->limits.maxRecursion = player_.stage().maxRecursion;
    vm_->limits.timeoutMs = player_.stage().scriptTimeoutSeconds * 1000.0;
}

void Avm1Engine::runActions(player::DisplayObject& target, std::span<const uint8_t> code,
                            player::ActionOrigin) {
    if (!vm_ || code.empty()) return;
    applyLimits();
    vm_->runScript(code.data(), code.size(), target.swfVersion(), &DisplayAdapter::of(target));
}

void Avm1Engine::callHandler(player::DisplayObject& target, std::string_view name) {
    if (!vm_) return;
    applyLimits();
    DisplayAdapter& a = DisplayAdapter::of(target);
    if (name == kClassLink) {
        // Init actions have run by now (they register classes): a placed clip of a
        // registered symbol becomes an instance before its construct events, and its
        // constructor is queued behind them.
        std::string_view symbol =
            target.character() ? target.library().exportName(target.character()->id) : std::string_view();
        Object* o = symbol.empty() ? nullptr : vm_->objectFor(&a);
        Function* cls = o ? registeredClass(*vm_, symbol, o) : nullptr;
        // attachMovie links and constructs the clips it makes itself.
        if (!cls || o->findOwn("__constructor__", true)) return;
        adoptClass(*vm_, o, cls);
        target.runtime().queueHandler(target, std::string(kClassConstructor),
                                       player::Runtime::Priority::Construct);
        return;
    }
    if (name == kClassConstructor) {
        Object* o = vm_->objectFor(&a);
        if (Object* cls = o ? vm_->get(o, "__constructor__").asObject() : nullptr)
            vm_->callFunction(cls, o);
        return;
    }
    Object* o = target.removed() && a.removedObject ? a.removedObject : vm_->objectFor(&a);
    if (o) vm_->callHandler(o, name);
}

bool Avm1Engine::handlesMouse(const player::DisplayObject& object) const {
    if (!vm_ || object.type() != player::DisplayType::MovieClip) return false;
    Object* o = vm_->objectFor(&DisplayAdapter::of(const_cast<player::DisplayObject&>(object)));
    if (!o) return false;
    const bool cs = object.swfVersion() >= 7;
    if (const Property* enabled = findRaw(o, "enabled", cs);
        enabled && !enabled->isAccessor() && enabled->value.isBool() && !enabled->value.asBool())
        return false;
    for (const char* name : kMouseHandlers) {
        const Property* p = findRaw(o, name, cs);
        if (p && (p->isAccessor() || p->value.isObject())) return true;
    }
    return false;
}

void Avm1Engine::objectCreated(player::DisplayObject& object) {
    // A placed clip of an exported symbol may have a registered class: looked up once the
    // frame's init actions ran (see callHandler).
    if (vm_ && object.type() == player::DisplayType::MovieClip && object.character() &&
        !object.library().exportName(object.character()->id).empty())
        object.runtime().queueHandler(object, std::string(kClassLink),
                                       player::Runtime::Priority::Construct);
    // The script side is made lazily, except for text fields bound to a variable: the
    // variable takes their initial text at once.
    const player::EditText* field = object.asEditText();
    if (!vm_ || !field || field->variableName().empty()) return;
    boundFields_.insert(&object);
    vm_->initTextFieldVariable(vm_->objectFor(&DisplayAdapter::of(object)));
}

void Avm1Engine::fieldBindingChanged(player::DisplayObject& field) {
    const player::EditText* t = field.asEditText();
    if (t && !t->variableName().empty() && !field.removed()) boundFields_.insert(&field);
    else boundFields_.erase(&field);
}

void Avm1Engine::syncBoundFields() {
    if (!vm_) return;
    // Copied: syncing may run script (toString) that removes fields.
    std::vector<player::DisplayObject*> fields(boundFields_.begin(), boundFields_.end());
    for (player::DisplayObject* f : fields)
        if (boundFields_.count(f)) vm_->syncTextField(vm_->objectFor(&DisplayAdapter::of(*f)));
}

void Avm1Engine::objectRemoved(player::DisplayObject& object) {
    boundFields_.erase(&object);
    auto* a = DisplayAdapter::existing(object);
    if (!a || !vm_ || a->removedObject) return;
    a->removedObject = vm_->objectFor(a);
    vm_->addRoot(a->removedObject);
    vm_->displayObjectDestroyed(a);
}

void Avm1Engine::objectDestroyed(player::DisplayObject& object) {
    boundFields_.erase(&object);
    auto* a = DisplayAdapter::existing(object);
    if (!a || !vm_) return;
    vm_->displayObjectDestroyed(a);
    if (a->removedObject) vm_->removeRoot(a->removedObject);
    a->removedObject = nullptr;
}

void Avm1Engine::broadcast(const char* object, std::string_view event) {
    if (!vm_) return;
    Object* o = vm_->get(vm_->global, object).asObject();
    if (!o) return;
    Value arg[1] = {Value(event)};
    vm_->callHandler(o, "broadcastMessage", std::span<const Value>(arg, 1));
}

void Avm1Engine::keyDown(int code, char32_t ch) {
    keys_.insert(code);
    lastKey_ = code;
    lastAscii_ = ch < 0x10000 ? static_cast<int>(ch) : 0;
    broadcast("Key", "onKeyDown");
}

void Avm1Engine::keyUp(int code, char32_t ch) {
    keys_.erase(code);
    lastKey_ = code;
    lastAscii_ = ch < 0x10000 ? static_cast<int>(ch) : 0;
    broadcast("Key", "onKeyUp");
}

void Avm1Engine::mouseEvent(std::string_view name) { broadcast("Mouse", name); }

void Avm1Engine::advanceTime(double timerMs) {
    if (!vm_) return;
    applyLimits();
    vm_->runTimers(timerMs);
    pollSoundObjects(*vm_); // Sound loads and onSoundComplete
    syncBoundFields();
}

std::unique_ptr<player::ScriptEngine> makeAvm1Engine(player::Player& player) {
    return std::make_unique<Avm1Engine>(player);
}

} // namespace yx::avm1::bridge
