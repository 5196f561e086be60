// SharedObject.getLocal: a movie's own small store, kept by the host (in the user's data
// folder) in the .sol layout Flash Player used: a header naming the object, then each
// member of `data` as a name and an AMF0 value. A damaged file reads as an empty store.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/builtins/Amf0.h"

#include <cmath>
#include <cstring>
#include <string>

namespace yx::avm1 {

namespace {

std::string serialize(Vm& vm, const std::string& name, Object* data) {
    std::string body = "TCSO";
    body += std::string("\x00\x04\x00\x00\x00\x00", 6);
    amf0PutName(body, name);
    amf0PutU32(body, 0); // AMF0
    if (data)
        for (const std::string& key : vm.enumerate(data)) {
            Value v = vm.get(data, key);
            if (argIsFunction(v)) continue;
            amf0PutName(body, key);
            amf0Write(vm, body, v, 0);
            body += '\x00';
        }
    std::string out("\x00\xBF", 2);
    amf0PutU32(out, body.size());
    return out + body;
}

// Fills `data` from a stored file; false when it is not a store this reads.
bool deserialize(Vm& vm, const std::string& bytes, Object* data) {
    Amf0Reader r{bytes};
    if (r.u(2) != 0x00BF) return false;
    const uint32_t length = r.u(4);
    if (r.bad || length != bytes.size() - 6 || r.str(4) != "TCSO") return false;
    r.str(6);
    r.str(r.u(2));
    if (r.u(4) != 0) return false; // only AMF0 stores
    Object* staging = vm.newObject();
    while (!r.bad && r.i < bytes.size()) {
        std::string key = r.str(r.u(2));
        Value v = amf0Read(vm, r, 0);
        r.u(1);
        if (!r.bad) vm.put(staging, key, v);
    }
    if (r.bad) return false;
    for (const std::string& key : vm.enumerate(staging)) vm.put(data, key, vm.get(staging, key));
    return true;
}

// Names Flash Player refused for a store.
bool validName(const std::string& name) {
    if (name.empty()) return false;
    for (char ch : name)
        if (std::strchr("~%&\\;:\"',<>?# ", ch)) return false;
    return true;
}

std::string storeKey(Vm& vm, const std::string& name, const Value& localPath) {
    std::string path = localPath.isUndefined() || localPath.isNull() ? std::string() : vm.toString(localPath);
    return path + "\n" + name;
}

std::string nameOf(Vm& vm, Object* so) {
    Property* p = so->findOwn("__key", true);
    return p ? vm.toString(p->value) : std::string();
}

Value soGetLocal(NativeCall& c) {
    Vm& vm = c.vm;
    if (c.args.empty()) return Value::null();
    std::string name = vm.toString(c.args[0]);
    if (!validName(name)) return Value::null();
    Object* ctor = c.callee->findOwn("__class", true) ? c.callee->findOwn("__class", true)->value.asObject()
                                                      : nullptr;
    if (!ctor) return Value::null();
    // One object per store for the whole movie.
    Property* cacheProp = ctor->findOwn("__stores", true);
    Object* cache = cacheProp ? cacheProp->value.asObject() : nullptr;
    if (!cache) {
        cache = vm.newObject();
        defineValue(ctor, "__stores", cache, Attr::Hidden);
    }
    const std::string key = storeKey(vm, name, c.args[1]);
    if (Property* p = cache->findOwn(key, true); p && p->value.isObject()) return p->value;

    Object* so = vm.construct(ctor, Args()).asObject();
    if (!so) return Value::null();
    Object* data = vm.newObject();
    defineValue(so, "data", data, Attr::DontDelete);
    defineValue(so, "__key", key, Attr::Hidden);
    defineValue(so, "__name", name, Attr::Hidden);
    std::string bytes;
    if (vm.host().loadSharedObject(key, bytes) && !deserialize(vm, bytes, data))
        vm.host().logMessage("shared object \"" + name + "\" is damaged; it starts empty");
    defineValue(cache, key, so, Attr::DontEnum);
    return so;
}

// so.onStatus(info) on the next timer pass, as the answer to Flash Player's storage dialog
// came after flush had returned "pending".
void statusLater(Vm& vm, Object* so, const char* code, const char* level) {
    Object* info = vm.newObject();
    vm.put(info, "code", Value(code));
    vm.put(info, "level", Value(level));
    Vm::Timer t;
    t.id = deferredTimerId(vm);
    t.interval = 0;
    t.due = vm.host().timerMs();
    t.repeat = false;
    t.fn = so;
    t.method = "onStatus";
    t.args = {Value(info)};
    vm.timers[t.id] = std::move(t);
}

// flush(minDiskSpace): true once written; "pending" when the store, or the room asked for,
// does not fit the movie's allowance (Flash Player then asks the user for more; this player
// never grants more, so the answer is always no, through onStatus); false when the movie may
// not store anything or the write failed.
Value soFlush(NativeCall& c) {
    Vm& vm = c.vm;
    Object* so = c.thisObject();
    if (!so || !so->findOwn("__key", true)) return false;
    const std::string key = nameOf(vm, so);
    const int64_t room = vm.host().sharedObjectRoom(key);
    if (room < 0) return false;
    double asked = c.args.empty() || c.args[0].isUndefined() ? 0 : vm.toNumber(c.args[0]);
    if (!(asked > 0)) asked = 0;
    Object* data = vm.get(so, "data").asObject();
    const std::string bytes = serialize(vm, vm.toString(vm.get(so, "__name")), data);
    if (bytes.size() > static_cast<uint64_t>(room) ||
        asked > static_cast<double>(vm.host().sharedObjectQuota())) {
        vm.host().logMessage("shared object not saved: the movie's " +
                             std::to_string(vm.host().sharedObjectQuota() / 1024) +
                             " KB of local storage are used up");
        statusLater(vm, so, "SharedObject.Flush.Failed", "error");
        return "pending";
    }
    return vm.host().saveSharedObject(key, bytes);
}

Value soClear(NativeCall& c) {
    Vm& vm = c.vm;
    Object* so = c.thisObject();
    if (!so || !so->findOwn("__key", true)) return Value();
    defineValue(so, "data", vm.newObject(), Attr::DontDelete);
    vm.host().saveSharedObject(nameOf(vm, so), std::string());
    return Value();
}

Value soGetSize(NativeCall& c) {
    Vm& vm = c.vm;
    Object* so = c.thisObject();
    if (!so || !so->findOwn("__key", true)) return Value();
    Object* data = vm.get(so, "data").asObject();
    if (!data || vm.enumerate(data).empty()) return 0.0;
    return static_cast<double>(serialize(vm, vm.toString(vm.get(so, "__name")), data).size());
}

Value nothing(NativeCall&) { return Value(); }

} // namespace

void installSharedObject(Vm& vm) {
    const uint32_t h = Attr::Hidden;
    Function* ctor = vm.defineClass(vm.global, "SharedObject", nothing, nullptr, Attr::DontEnum);
    Function* getLocal = vm.defineMethod(ctor, "getLocal", soGetLocal, 0, h);
    getLocal->defineOwn("__class", Value(ctor), Attr::Hidden);
    Object* p = vm.get(ctor, "prototype").asObject();
    vm.defineMethod(p, "flush", soFlush, 0, h);
    vm.defineMethod(p, "clear", soClear, 0, h);
    vm.defineMethod(p, "getSize", soGetSize, 0, h);
    vm.defineMethod(p, "close", nothing, 0, h);
    vm.defineMethod(p, "connect", [](NativeCall&) { return Value(false); }, 0, h);
    vm.defineMethod(p, "send", nothing, 0, h);
    vm.defineMethod(p, "setFps", [](NativeCall&) { return Value(false); }, 0, h);
}

} // namespace yx::avm1
