// NetConnection and NetStream for progressive FLV playback: connect(null), then play()
// reads the file, reports its status events and metadata on later timer passes, and the
// end of the stream when its duration has gone by. Its video and sound are played by
// MediaStream.cpp.
#include "engine/avm1/Builtins.h"
#include "engine/avm1/Convert.h"
#include "engine/avm1/builtins/Amf0.h"
#include "engine/avm1/builtins/MediaStream.h"
#include "engine/avm1/builtins/VideoBuiltins.h"
#include "engine/video/Mp4Container.h"

#include <cmath>

namespace yx::avm1 {

namespace {

// A one-shot timer that calls fn(args...) after `delayMs`.
void later(Vm& vm, NativeFn fn, std::vector<Value> args, double delayMs = 0) {
    Vm::Timer t;
    t.id = deferredTimerId(vm);
    t.interval = 0;
    t.due = vm.host().timerMs() + delayMs;
    t.repeat = false;
    t.fn = vm.newNative(fn);
    t.args = std::move(args);
    vm.timers[t.id] = std::move(t);
}

void status(Vm& vm, Object* ns, const char* level, const char* code) {
    Object* info = vm.newObject();
    info->defineOwn("code", code);
    info->defineOwn("level", level);
    Value arg = info;
    Value fn = vm.get(ns, "onStatus");
    if (argIsFunction(fn)) vm.call(fn, ns, Args(&arg, 1));
}

// The FLV's onMetaData object (or null) and its length in seconds.
Value readFlv(Vm& vm, const std::vector<uint8_t>& file, double& seconds) {
    seconds = 0;
    if (file.size() < 9 || file[0] != 'F' || file[1] != 'L' || file[2] != 'V') return Value::null();
    size_t p = (size_t(file[5]) << 24) | (file[6] << 16) | (file[7] << 8) | file[8];
    Value meta = Value::null();
    double lastMs = 0;
    while (p + 4 + 11 <= file.size()) {
        p += 4; // previous tag size
        const uint8_t type = file[p] & 0x1F;
        const size_t size = (size_t(file[p + 1]) << 16) | (file[p + 2] << 8) | file[p + 3];
        const double ms = double((uint32_t(file[p + 7]) << 24) | (file[p + 4] << 16) | (file[p + 5] << 8) | file[p + 6]);
        p += 11;
        if (size > file.size() - p) break;
        lastMs = std::max(lastMs, ms);
        if (type == 18 && meta.isNull()) {
            std::string data(file.begin() + p, file.begin() + p + size);
            Amf0Reader r{data};
            Value name = amf0Read(vm, r);
            Value value = amf0Read(vm, r);
            if (!r.bad && name.isString() && name.asString() == "onMetaData" && value.isObject())
                meta = value;
        }
        p += size;
    }
    seconds = lastMs / 1000;
    if (Object* m = meta.asObject()) {
        double d = vm.toNumber(vm.get(m, "duration"));
        if (std::isfinite(d) && d > 0) seconds = d;
    }
    return meta;
}

// ---- NetConnection ----
Value ncConnect(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o) return false;
    // Only the local form (no server) is available.
    const bool local = c.args[0].isNullish();
    defineValue(o, "__connected", local, Attr::Hidden);
    return local;
}

Value ncIsConnected(NativeCall& c) {
    Object* o = c.thisObject();
    Property* p = o ? o->findOwn("__connected", true) : nullptr;
    return p ? p->value : Value(false);
}

// ---- NetStream ----
int64_t generation(Object* ns) {
    Property* p = ns->findOwn("__generation", true);
    return p && p->value.isNumber() ? static_cast<int64_t>(p->value.asNumber()) : 0;
}

// The end of the stream comes when its clock reaches the duration: pauses and seeks move it.
Value nsEndCheck(NativeCall& e) {
    Vm& vm = e.vm;
    Object* s = e.args[0].asObject();
    if (!s || generation(s) != vm.toNumber(e.args[1])) return Value();
    if (vm.toBool(vm.get(s, "__paused"))) {
        later(vm, nsEndCheck, {e.args[0], e.args[1]}, 100);
        return Value();
    }
    const double duration = vm.toNumber(vm.get(s, "__duration"));
    if (mediaStreamBytes(s) > 0 && std::isfinite(duration)) {
        const double remainingMs = (duration - mediaStreamTime(vm, s)) * 1000;
        if (remainingMs >= 1) {
            later(vm, nsEndCheck, {e.args[0], e.args[1]}, remainingMs);
            return Value();
        }
    }
    status(vm, s, "status", "NetStream.Buffer.Flush");
    status(vm, s, "status", "NetStream.Play.Stop");
    status(vm, s, "status", "NetStream.Buffer.Empty");
    return Value();
}

Value nsStarted(NativeCall& c) {
    Vm& vm = c.vm;
    Object* ns = c.args[0].asObject();
    if (!ns || generation(ns) != vm.toNumber(c.args[2])) return Value();
    std::vector<uint8_t> bytes;
    if (!vm.host().readMovieFile(vm.toString(c.args[1]), bytes)) {
        status(vm, ns, "error", "NetStream.Play.StreamNotFound");
        return Value();
    }
    // MP4 and F4V files play through the same path as FLV, re-wrapped as its tags.
    const size_t fileBytes = bytes.size();
    if (video::looksLikeMp4(bytes)) {
        video::Mp4AsFlv converted = video::mp4ToFlv(bytes);
        if (!converted.error.empty()) vm.host().logMessage("NetStream: " + converted.error);
        if (converted.flv.empty()) {
            status(vm, ns, "error", "NetStream.Play.FileStructureInvalid");
            return Value();
        }
        bytes = std::move(converted.flv);
    }
    status(vm, ns, "status", "NetStream.Play.Start");
    startMediaStream(vm, ns, bytes, vm.toNumber(c.args[2]), fileBytes);
    status(vm, ns, "status", "NetStream.Buffer.Full");
    double seconds = 0;
    Value meta = readFlv(vm, bytes, seconds);
    if (meta.isObject()) {
        Value fn = vm.get(ns, "onMetaData");
        if (argIsFunction(fn)) vm.call(fn, ns, Args(&meta, 1));
    }
    defineValue(ns, "__duration", seconds, Attr::Hidden);
    later(vm, nsEndCheck, {Value(ns), c.args[2]}, seconds * 1000);
    return Value();
}

Value nsPlay(NativeCall& c) {
    Object* ns = c.thisObject();
    if (!ns || c.args.empty()) return Value();
    // A new play() forgets what the stream was doing.
    const double gen = static_cast<double>(generation(ns) + 1);
    defineValue(ns, "__generation", gen, Attr::Hidden);
    defineValue(ns, "__paused", false, Attr::Hidden);
    later(c.vm, nsStarted, {Value(ns), Value(c.vm.toString(c.args[0])), Value(gen)});
    return Value();
}

Value nsPause(NativeCall& c) {
    Object* ns = c.thisObject();
    if (!ns) return Value();
    bool paused = c.vm.toBool(c.vm.get(ns, "__paused"));
    paused = c.args.empty() ? !paused : c.vm.toBool(c.args[0]);
    defineValue(ns, "__paused", paused, Attr::Hidden);
    pauseMediaStream(c.vm, ns, paused);
    return Value();
}

Value nsSeek(NativeCall& c) {
    Object* ns = c.thisObject();
    if (!ns) return Value();
    if (!c.args.empty()) seekMediaStream(c.vm, ns, c.vm.toNumber(c.args[0]));
    later(c.vm, [](NativeCall& e) {
        if (Object* s = e.args[0].asObject()) status(e.vm, s, "status", "NetStream.Seek.Notify");
        return Value();
    }, {Value(ns)});
    return Value();
}

Value nsClose(NativeCall& c) {
    if (Object* ns = c.thisObject()) {
        defineValue(ns, "__generation", static_cast<double>(generation(ns) + 1), Attr::Hidden);
        closeMediaStream(c.vm, ns);
    }
    return Value();
}

Value nsCtor(NativeCall& c) {
    Object* o = c.thisObject();
    if (!o || !c.construct) return Value();
    defineValue(o, "__generation", 0.0, Attr::Hidden);
    return Value();
}

Value nsTime(NativeCall& c) { return mediaStreamTime(c.vm, c.thisObject()); }
Value nsBytes(NativeCall& c) { return mediaStreamBytes(c.thisObject()); }

Value nothing(NativeCall&) { return Value(); }

} // namespace

void installNetStream(Vm& vm) {
    const uint32_t h = Attr::Hidden;
    Function* nc = vm.defineClass(vm.global, "NetConnection", nothing, nullptr, Attr::DontEnum);
    Object* ncp = vm.get(nc, "prototype").asObject();
    vm.defineMethod(ncp, "connect", ncConnect, 0, h);
    vm.defineMethod(ncp, "close", nothing, 0, h);
    defineAccessor(vm, ncp, "isConnected", ncIsConnected, nullptr, h);

    Function* ns = vm.defineClass(vm.global, "NetStream", nsCtor, nullptr, Attr::DontEnum);
    Object* nsp = vm.get(ns, "prototype").asObject();
    vm.defineMethod(nsp, "play", nsPlay, 0, h);
    vm.defineMethod(nsp, "pause", nsPause, 0, h);
    vm.defineMethod(nsp, "seek", nsSeek, 0, h);
    vm.defineMethod(nsp, "close", nsClose, 0, h);
    vm.defineMethod(nsp, "setBufferTime", nothing, 0, h);
    defineAccessor(vm, nsp, "time", nsTime, nullptr, h);
    // A local file is read whole before playing starts.
    defineAccessor(vm, nsp, "bytesLoaded", nsBytes, nullptr, h);
    defineAccessor(vm, nsp, "bytesTotal", nsBytes, nullptr, h);
    installVideo(vm); // video
}

} // namespace yx::avm1
