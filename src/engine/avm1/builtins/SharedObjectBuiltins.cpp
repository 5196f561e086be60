// SharedObject.getLocal: a movie's own small store, kept by the host (in the user's data
// folder) in the .sol layout Flash Player used: a header naming the object, then each
// member of `data` as a name and an AMF0 value. A damaged file reads as an empty store.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"

#include <cmath>
#include <cstring>

namespace yx::avm1 {

namespace {

// ---- AMF0 ----
void putU16(std::string& out, size_t v) {
    out += static_cast<char>((v >> 8) & 0xFF);
    out += static_cast<char>(v & 0xFF);
}
void putU32(std::string& out, size_t v) {
    for (int s : {24, 16, 8, 0}) out += static_cast<char>((v >> s) & 0xFF);
}
void putDouble(std::string& out, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    for (int s = 56; s >= 0; s -= 8) out += static_cast<char>((bits >> s) & 0xFF);
}
void putName(std::string& out, const std::string& s) {
    const size_t n = std::min<size_t>(s.size(), 0xFFFF);
    putU16(out, n);
    out.append(s, 0, n);
}

void writeValue(Vm& vm, std::string& out, const Value& v, int depth);

void writeMembers(Vm& vm, std::string& out, Object* o, int depth) {
    for (const std::string& name : vm.enumerate(o)) {
        Value v = vm.get(o, name);
        if (argIsFunction(v)) continue; // functions are not stored
        putName(out, name);
        writeValue(vm, out, v, depth + 1);
    }
}

void writeValue(Vm& vm, std::string& out, const Value& v, int depth) {
    if (v.isNumber()) {
        out += '\x00';
        putDouble(out, v.asNumber());
    } else if (v.isBool()) {
        out += '\x01';
        out += v.asBool() ? '\x01' : '\x00';
    } else if (v.isString()) {
        const std::string& s = v.asString();
        if (s.size() > 0xFFFF) {
            out += '\x0C';
            putU32(out, s.size());
            out += s;
        } else {
            out += '\x02';
            putName(out, s);
        }
    } else if (v.isNull() || (v.isObject() && depth > 32)) {
        out += '\x05';
    } else if (v.isUndefined()) {
        out += '\x06';
    } else {
        Object* o = v.asObject();
        if (o->kind() == ObjectKind::Date) {
            out += '\x0B';
            putDouble(out, vm.toNumber(o->primitive));
            putU16(out, 0);
        } else if (o->kind() == ObjectKind::Array) {
            out += '\x08';
            putU32(out, static_cast<size_t>(std::max(0, o->arrayLength)));
            writeMembers(vm, out, o, depth);
            out += std::string("\x00\x00\x09", 3);
        } else {
            out += '\x03';
            writeMembers(vm, out, o, depth);
            out += std::string("\x00\x00\x09", 3);
        }
    }
}

struct Reader {
    const std::string& s;
    size_t i = 0;
    bool bad = false;
    bool need(size_t n) {
        if (s.size() - i < n) bad = true;
        return !bad;
    }
    uint32_t u(int bytes) {
        if (!need(bytes)) return 0;
        uint32_t v = 0;
        for (int k = 0; k < bytes; ++k) v = (v << 8) | static_cast<uint8_t>(s[i++]);
        return v;
    }
    double dbl() {
        if (!need(8)) return 0;
        uint64_t bits = 0;
        for (int k = 0; k < 8; ++k) bits = (bits << 8) | static_cast<uint8_t>(s[i++]);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    std::string str(size_t n) {
        if (!need(n)) return {};
        std::string r = s.substr(i, n);
        i += n;
        return r;
    }
};

Value readValue(Vm& vm, Reader& r, int depth);

// name/value pairs up to the 00 00 09 end marker.
void readMembers(Vm& vm, Reader& r, Object* into, int depth) {
    while (!r.bad) {
        std::string name = r.str(r.u(2));
        if (name.empty()) {
            if (r.u(1) != 9) r.bad = true;
            return;
        }
        Value v = readValue(vm, r, depth + 1);
        if (!r.bad) vm.put(into, name, v);
    }
}

Value readValue(Vm& vm, Reader& r, int depth) {
    if (depth > 64) {
        r.bad = true;
        return Value();
    }
    switch (r.u(1)) {
    case 0x00: return r.dbl();
    case 0x01: return r.u(1) != 0;
    case 0x02: return r.str(r.u(2));
    case 0x0C: return r.str(r.u(4));
    case 0x05: return Value::null();
    case 0x06: return Value();
    case 0x03: {
        Object* o = vm.newObject();
        readMembers(vm, r, o, depth);
        return o;
    }
    case 0x08: {
        r.u(4); // count: the members say it again
        Object* a = vm.newArray();
        readMembers(vm, r, a, depth);
        return a;
    }
    case 0x0A: {
        uint32_t n = r.u(4);
        std::vector<Value> items;
        for (uint32_t k = 0; k < n && !r.bad; ++k) items.push_back(readValue(vm, r, depth + 1));
        return vm.newArray(items);
    }
    case 0x0B: {
        Value t = r.dbl();
        r.u(2);
        return vm.construct(vm.get(vm.global, "Date"), Args(&t, 1));
    }
    default:
        r.bad = true;
        return Value();
    }
}

std::string serialize(Vm& vm, const std::string& name, Object* data) {
    std::string body = "TCSO";
    body += std::string("\x00\x04\x00\x00\x00\x00", 6);
    putName(body, name);
    putU32(body, 0); // AMF0
    if (data)
        for (const std::string& key : vm.enumerate(data)) {
            Value v = vm.get(data, key);
            if (argIsFunction(v)) continue;
            putName(body, key);
            writeValue(vm, body, v, 0);
            body += '\x00';
        }
    std::string out("\x00\xBF", 2);
    putU32(out, body.size());
    return out + body;
}

// Fills `data` from a stored file; false when it is not a store this reads.
bool deserialize(Vm& vm, const std::string& bytes, Object* data) {
    Reader r{bytes};
    if (r.u(2) != 0x00BF) return false;
    const uint32_t length = r.u(4);
    if (r.bad || length != bytes.size() - 6 || r.str(4) != "TCSO") return false;
    r.str(6);
    r.str(r.u(2));
    if (r.u(4) != 0) return false; // only AMF0 stores
    Object* staging = vm.newObject();
    while (!r.bad && r.i < bytes.size()) {
        std::string key = r.str(r.u(2));
        Value v = readValue(vm, r, 0);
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

Value soFlush(NativeCall& c) {
    Vm& vm = c.vm;
    Object* so = c.thisObject();
    if (!so || !so->findOwn("__key", true)) return false;
    Object* data = vm.get(so, "data").asObject();
    std::string name = vm.toString(vm.get(so, "__name"));
    return vm.host().saveSharedObject(nameOf(vm, so), serialize(vm, name, data));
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
